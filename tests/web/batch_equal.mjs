// The WebAssembly build computes what the native build computes: batch runs of both, from
// the same start, write the same census, board dump and messages, byte for byte.
//
//   node batch_equal.mjs PROGRAM NATIVE_BIN NODE_JS FILE...
//
// runs PROGRAM's cases: random boards, and each pattern FILE (loaded from its folder by
// its short name, as a user does).
import { spawnSync } from 'node:child_process';
import { basename, dirname, resolve } from 'node:path';

const [program, ...paths] = process.argv.slice(2);
const [nativeBin, nodeJs, ...files] = paths.map((path) => resolve(path));

// Random boards at several densities and seeds, with and without wrap-around; the full
// board (100,100) and a board of mostly fractional degrees (90,0) reach every branch of
// the rules from the first step.
const randomCases = [
  ['--random', '30,20', '--seed', '1'],
  ['--random', '60,10', '--seed', '7', '--cyclic', 'off'],
  ['--random', '90,0', '--seed', '11'],
  ['--random', '100,100', '--seed', '2', '--cyclic', 'off'],
  ['--random', '45,50', '--seed', '4294967295'],
  // Another size and rule: the band step of any board, and its threads on the native side.
  ['--random', '35,40', '--seed', '3', '--size', '100x37', '--threads', '4', '--rule',
   program === 'vekcell' ? '1,2,3,4/4,5.5,6,7.5' : '0.5,2,3,4.5'],
];

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, maxBuffer: 1 << 28 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr, error: result.error };
}

// The first line where two outputs part, for the report.
function firstDifference(a, b) {
  const x = a.toString('latin1').split('\n');
  const y = b.toString('latin1').split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    if (x[i] !== y[i]) return `line ${i + 1}: native "${x[i]}" vs node "${y[i]}"`;
  }
  return 'same lines, different bytes';
}

// Each program's own rule and live line, whose numbers the two builds read with different
// libraries: a plain one, a subnormal one, and texts refused (out of range, hexadecimal,
// blank, an exponent without digits) with the same message.
const ruleCases = {
  hazocell: [['--rule', '1,2.5,3.0625,4.25', '--live', '0.45'], ['--rule', '-1e-40,2,3,4'],
             ['--rule', '1e-50,2,3,4'], ['--rule', '1,2,3,0x10'], ['--live', ' 1'], ['--live', '1e'],
             ['--live', '3.4028236e38'], ['--live', '.5e-0']],
  vekcell: [['--rule', '1,2.5,3,4/4,5.5,6.125,7', '--live', '0.25'], ['--rule', '1e-50,2,3,4/4,5,6,7'],
            ['--live', '1.e-1'], ['--live', 'inf']],
}[program].map((args) => ['--random', '35,40', '--seed', '3', ...args]);

const cases = [
  ...[...randomCases, ...ruleCases].map((args) => ({ name: args.join(' '), args, cwd: process.cwd() })),
  ...files.map((file) => ({ name: basename(file), args: ['--load', basename(file)], cwd: dirname(file) })),
];

let failed = 0;
for (const c of cases) {
  const args = ['--batch', '--generations', '300', ...c.args, '--dump', '-'];
  const native = run(nativeBin, args, c.cwd);
  const node = run(process.execPath, [nodeJs, ...args], c.cwd);
  const problems = [];
  if (native.error || node.error) {
    console.log(`FAIL ${program} ${c.name}: could not run: ${native.error || node.error}`);
    failed++;
    continue;
  }
  if (native.status !== node.status) problems.push(`exit code ${native.status} vs ${node.status}`);
  if (!native.stdout.equals(node.stdout)) problems.push(`standard output: ${firstDifference(native.stdout, node.stdout)}`);
  if (!native.stderr.equals(node.stderr)) problems.push(`standard error: ${firstDifference(native.stderr, node.stderr)}`);
  if (native.status === 0 && native.stdout.length < 2048 * 6) problems.push('the native run wrote no board');
  if (problems.length) {
    failed++;
    console.log(`FAIL ${program} ${c.name}\n  ${problems.join('\n  ')}`);
  } else {
    console.log(`ok   ${program} ${c.name}`);
  }
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
