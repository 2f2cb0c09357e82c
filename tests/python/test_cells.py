"""The module against the programs: the same census, dump, pattern file, summary, GIF and
chart, byte for byte, from the same boards; arrays kept bit for bit; bad input raised."""

import os
import signal
import threading
import warnings

import numpy as np
import pytest

import cells
from conftest import PATTERNS, batch

# (program, how the command line makes and fills the board, the same for the module,
# cyclic, the module's size and rule)
OTHER = dict(size=(80, 40), rule=(1.5, 2, 3.25, 4.5), live=0.375)
OTHER_ARGS = ["--size", "80x40", "--rule", "1.5,2,3.25,4.5", "--live", "0.375"]
SOURCES = [
    ("hazocell", ["--random", "35,40", "--seed", "3"], lambda b: b.fill_random(35, 40, seed=3), True, {}),
    ("hazocell", ["--random", "60,0", "--seed", "11"], lambda b: b.fill_random(60, 0, seed=11), False, {}),
    ("hazocell", ["--random", "35,100", "--seed", "2"], lambda b: b.fill_random(35, 100, 2), True, {}),
    ("hazocell", OTHER_ARGS + ["--random", "35,40", "--seed", "3"], lambda b: b.fill_random(35, 40, seed=3), True,
     OTHER),
    ("hazocell", ["--size", "120x101", "--random", "30,20", "--seed", "1"], lambda b: b.fill_random(30, 20, seed=1),
     False, dict(size=(120, 101))),
    ("hazocell", ["--size", "100x120", "--load", str(PATTERNS / "graded.txt")],
     lambda b: b.load(PATTERNS / "graded.txt"), True, dict(size=(100, 120))),
    ("vekcell", ["--random", "30,10", "--seed", "7"], lambda b: b.fill_random(30, 10, seed=7), True, {}),
    ("vekcell", ["--random", "50,50", "--seed", "4"], lambda b: b.fill_random(50, 50, seed=4), False, {}),
    ("vekcell", ["--size", "90x45", "--rule", "1,2,3,4/4,5.5,6,7.5", "--live", "0.125", "--random", "35,40",
                 "--seed", "3"], lambda b: b.fill_random(35, 40, seed=3), True,
     dict(size=(90, 45), rule=((1, 2, 3, 4), (4, 5.5, 6, 7.5)), live=0.125)),
] + [
    (program, ["--load", str(PATTERNS / name)], lambda b, name=name: b.load(PATTERNS / name), True, {})
    for program, names in [
        ("hazocell", ["blinker.txt", "glider.txt", "graded.txt", "decay.txt"]),
        ("vekcell", ["vblink.txt", "vglider.txt", "vbloom.txt", "vhalf.txt"]),
    ]
    for name in names
]
IDS = [f"{p}-{'-'.join(a).replace('/', '_')[-40:]}-{'on' if c else 'off'}" for p, a, _, c, _ in SOURCES]


def board(program, fill, cyclic=True, shape={}):
    b = (cells.Hazo if program == "hazocell" else cells.Vek)(cyclic=cyclic, **shape)
    fill(b)
    return b


def census_csv(b, rows, first_generation=1):
    lines = ["generation," + ",".join(b.census_columns)]
    lines += [",".join(map(str, [first_generation + i, *row])) for i, row in enumerate(rows.tolist())]
    return ("\n".join(lines) + "\n").encode()


@pytest.mark.parametrize("program,args,fill,cyclic,shape", SOURCES, ids=IDS)
def test_run_dump_save_and_summary_equal_batch_mode(tmp_path, program, args, fill, cyclic, shape):
    wrap = ["--cyclic", "on" if cyclic else "off"]
    n = 150
    out = batch(program, "--generations", str(n), *args, *wrap, "--dump", str(tmp_path / "cli.csv"),
                "--save", str(tmp_path / "cli.txt"))
    b = board(program, fill, cyclic, shape)
    rows = b.run(n)
    assert rows.shape == (n, 4 if program == "hazocell" else 12) and rows.dtype == np.int32
    assert census_csv(b, rows) == out
    assert b.generation == n and b.census.tolist() == rows[-1].tolist()
    b.dump(tmp_path / "py.csv")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", cells.CellsWarning)
        b.save(tmp_path / "py.txt")
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "cli.csv").read_bytes()
    assert (tmp_path / "py.txt").read_bytes() == (tmp_path / "cli.txt").read_bytes()

    # 1000 generations reach the repeats of most of these boards (and skip whole periods).
    summary = batch(program, "--generations", "1000", *args, *wrap, "--summary")
    s = board(program, fill, cyclic, shape).summary(1000)
    assert (",".join(["seed", *b.census_columns, "first_repeat", "period"]) + "\n" + s.row).encode() == summary
    assert (s.first_repeat is None) == (s.period is None)
    assert s.seed == (int(args[args.index("--seed") + 1]) if "--seed" in args else None)


def test_a_dumped_board_loads_and_steps_as_on_the_command_line(tmp_path):
    b = cells.Hazo()
    b.fill_random(40, 30, seed=5)
    b.step(77)
    b.dump(tmp_path / "g77.csv")
    out = batch("hazocell", "--generations", "40", "--load", str(tmp_path / "g77.csv"))
    again = cells.Hazo()
    again.load(tmp_path / "g77.csv")
    assert again.degrees.tobytes() == b.degrees.tobytes() and again.generation == 0
    assert census_csv(again, again.run(40)) == out == census_csv(b, b.run(40))


# Degrees that only bits tell apart: -0, the smallest denormal and others, the largest
# normals, a NaN with a payload, the infinities.
ODD = np.array([0x80000000, 0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7FC01234,
                0x7F800000, 0x3F800001, 0x3E99999A], dtype=np.uint32).view(np.float32)


@pytest.mark.parametrize("kind", [cells.Hazo, cells.Vek])
def test_degrees_round_trip_bit_for_bit(kind):
    b = kind()
    shape = (64, 32) if kind is cells.Hazo else (64, 32, 2)
    rng = np.random.default_rng(1)
    a = rng.choice(np.concatenate([ODD, np.float32([3e38, -3e38, 0.5, 1])]), size=shape).astype(np.float32)
    b.degrees = a
    assert b.degrees.view(np.uint32).tobytes() == a.view(np.uint32).tobytes()
    assert b.degrees.shape == shape and b.degrees.dtype == np.float32
    # Any layout of the same values, a view with strides too.
    b.degrees = np.asfortranarray(a[::-1])[::-1]
    assert b.degrees.view(np.uint32).tobytes() == a.view(np.uint32).tobytes()
    if kind is cells.Vek:
        life = rng.choice(ODD, size=(64, 32)).astype(np.float32)
        b.life = life
        assert b.life.view(np.uint32).tobytes() == life.view(np.uint32).tobytes()
        assert b.death.view(np.uint32).tobytes() == a[:, :, 1].view(np.uint32).tobytes()


@pytest.mark.parametrize("program", ["hazocell", "vekcell"])
def test_a_board_from_an_array_steps_as_its_dump_on_the_command_line(tmp_path, program):
    b = board(program, lambda b: None)
    rng = np.random.default_rng(2)
    finite = ODD[np.isfinite(ODD)]
    b.degrees = rng.choice(np.concatenate([finite, np.float32([0, 0.25, 0.5, 1])]),
                           size=b.degrees.shape).astype(np.float32)
    b.dump(tmp_path / "a.csv")
    assert census_csv(b, b.run(30)) == batch(program, "--generations", "30", "--load", str(tmp_path / "a.csv"))


def test_a_long_run_goes_in_parts_and_ctrl_c_stops_it():
    b = cells.Hazo()
    b.fill_random(35, 40, seed=3)
    assert census_csv(b, b.run(5000)) == batch("hazocell", "--generations", "5000", "--random", "35,40", "--seed", "3")
    threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
    with pytest.raises(KeyboardInterrupt):
        b.step(10**12)
    assert 5000 < b.generation < 10**9


def test_boards_side_by_side_and_in_threads_keep_their_own_cells():
    def alone(seed):
        b = cells.Hazo()
        b.fill_random(35, 40, seed=seed)
        return b.run(200)

    expected = {seed: alone(seed) for seed in (1, 2, 3)}
    boards = {seed: cells.Hazo() for seed in expected}
    for seed, b in boards.items():
        b.fill_random(35, 40, seed=seed)
    rows = {seed: [] for seed in expected}
    for _ in range(200):
        for seed, b in boards.items():
            rows[seed].append(b.run(1)[0])
    for seed in expected:
        assert np.array_equal(np.array(rows[seed]), expected[seed])

    results = {}
    threads = [threading.Thread(target=lambda s=s: results.__setitem__(s, alone(s))) for s in expected]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for seed in expected:
        assert np.array_equal(results[seed], expected[seed])


@pytest.mark.parametrize("rule,live", [((1, 2, 3, 4), 0.5), ((1.5, 2, 3.25, 4.5), 0.375)])
def test_boards_of_other_sizes_and_rules_step_as_tiles_of_their_pattern(tmp_path, rule, live):
    # On a torus a board of 2 x 3 copies of a pattern stays such a board, with the census,
    # first repeat and period of one copy.
    tile = cells.Hazo(size=(40, 24), rule=rule, live=live)
    tile.fill_random(35, 40, seed=9)
    pattern = tile.degrees
    big = cells.Hazo(size=(80, 72), rule=rule, live=live)
    big.degrees = np.tile(pattern, (2, 3))
    assert big.size == (80, 72) and big.census.tolist() == (6 * tile.census).tolist()
    assert np.array_equal(big.run(60), 6 * tile.run(60))
    assert big.degrees.tobytes() == np.tile(tile.degrees, (2, 3)).tobytes()
    s, t = big.summary(400), tile.summary(400)
    assert (s.census, s.first_repeat, s.period) == (tuple(6 * c for c in t.census), t.first_repeat, t.period)
    big.dump(tmp_path / "big.csv")
    rows = (tmp_path / "big.csv").read_text().splitlines()
    assert rows[0] == "x,y,v" and len(rows) == 1 + 80 * 72
    assert np.float32([r.split(",")[2] for r in rows[1:]]).tobytes() == big.degrees.tobytes()
    # The rule is the board's own: the default one takes this pattern elsewhere.
    if rule != (1, 2, 3, 4):
        default = cells.Hazo(size=(40, 24))
        default.degrees = pattern
        default.step(460)
        assert default.degrees.tobytes() != tile.degrees.tobytes()


@pytest.mark.parametrize("program,view", [("hazocell", None), ("vekcell", "projection"), ("vekcell", "components")])
def test_record_and_chart_equal_batch_mode(tmp_path, program, view):
    extra = ["--view", view] if view else []
    batch(program, "--generations", "12", "--random", "35,40", "--seed", "3", *extra,
          "--record", str(tmp_path / "cli.gif"), "--plot", str(tmp_path / "cli.png"))
    b = board(program, lambda b: b.fill_random(35, 40, seed=3))
    if view:
        b.record(tmp_path / "py.gif", 12, view=view)
    else:
        b.record(tmp_path / "py.gif", 12)
    assert (tmp_path / "py.gif").read_bytes() == (tmp_path / "cli.gif").read_bytes()
    b = board(program, lambda b: b.fill_random(35, 40, seed=3))
    assert b.plot(12, tmp_path / "py.png") is None
    assert (tmp_path / "py.png").read_bytes() == (tmp_path / "cli.png").read_bytes()
    figure = board(program, lambda b: b.fill_random(35, 40, seed=3)).plot(12)
    assert len(figure.axes) == (1 if program == "hazocell" else 3)
    assert figure.axes[0].lines[0].get_ydata().tolist()[-1] == b.census[0]


def test_record_of_a_larger_board_equals_batch_mode(tmp_path):
    batch("hazocell", "--generations", "5", "--size", "130x70", "--random", "35,40", "--seed", "3",
          "--record", str(tmp_path / "cli.gif"))
    b = cells.Hazo(size=(130, 70))
    b.fill_random(35, 40, seed=3)
    b.record(tmp_path / "py.gif", 5)
    assert (tmp_path / "py.gif").read_bytes() == (tmp_path / "cli.gif").read_bytes()


def test_ensembles_equal_seeds_locally_in_numpy_and_on_a_dask_cluster():
    from dask.distributed import Client, LocalCluster

    cli = batch("vekcell", "--generations", "300", "--random", "35,60", "--seeds", "1..40").decode()
    local = cells.ensemble(cells.Vek, range(1, 41), 300, 35, 60, jobs=2)
    assert local.to_csv(index=False) == cli
    assert str(local["first_repeat"].dtype) == "Int64"

    other = batch("hazocell", "--generations", "300", "--random", "35,60", *OTHER_ARGS, "--seeds", "5..24").decode()
    assert cells.ensemble(cells.Hazo, range(5, 25), 300, 35, 60, jobs=2, **OTHER).to_csv(index=False) == other

    plain = cells.ensemble("vekcell", range(1, 41), 300, 35, 60, jobs=1, frame=False)
    assert plain.dtype.names == tuple(cli.splitlines()[0].split(","))
    assert "\n".join(",".join(str(v) for v in row) for row in plain.tolist()) == "\n".join(
        line.replace(",,", ",-1,-1") if line.endswith(",,") else line for line in cli.splitlines()[1:])

    cli = batch("hazocell", "--generations", "1000", "--random", "35,100", "--seeds", "1..60").decode()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        rows = cells.ensemble("hazocell", range(1, 61), 1000, 35, 100, executor=client.get_executor())
        assert len(client.scheduler_info()["workers"]) == 2
    assert rows.to_csv(index=False) == cli


def test_bad_input_raises(tmp_path):
    b = cells.Hazo()
    for bad in [np.zeros((64, 32)), np.zeros((32, 64), np.float32), np.zeros((64, 32, 1), np.float32),
                [[0.0] * 32] * 64]:
        with pytest.raises(ValueError, match="degrees: (dtype|shape)"):
            b.degrees = bad
    with pytest.raises(ValueError, match="degrees: shape"):
        cells.Vek().life = np.zeros((64, 32, 2), np.float32)
    for kind, kwargs, message in [
        (cells.Hazo, dict(size=5), "size: 5 is not a pair"),
        (cells.Hazo, dict(size=(0, 4)), "size: 0 is not in 1"),
        (cells.Hazo, dict(rule=(1, 3, 2, 4)), "rule: the breakpoints are not finite and increasing"),
        (cells.Hazo, dict(rule=(1, 2, 3)), "rule: four breakpoints"),
        (cells.Hazo, dict(live=float("nan")), "live: not a finite number"),
        (cells.Vek, dict(size=(0, 64)), "size: 0 is not in 1"),
        (cells.Vek, dict(rule=((1, 2, 3, 4), (4, 6, 5, 8))), "rule: the breakpoints are not finite and increasing"),
        (cells.Vek, dict(rule=(1, 2, 3, 4)), "rule: .* is not a pair"),
    ]:
        with pytest.raises(ValueError, match=message):
            kind(**kwargs)
    with pytest.raises(ValueError, match="size \\(16385, 1\\): width and height in 1..16384"):
        cells.Hazo(size=(16385, 1))
    with pytest.raises(ValueError, match="at most 67108864 cells"):
        cells.Hazo(size=(16384, 4097))
    with pytest.raises(ValueError, match="record: --size 321x160: too large to show"):
        cells.Hazo(size=(321, 160)).record(tmp_path / "o.gif", 1)
    with pytest.raises(ValueError, match="width and height in 1..16384"):
        cells.ensemble("vekcell", [1], 10, 35, 40, size=(16385, 32))
    with pytest.raises(ValueError, match="pct1: 101"):
        b.fill_random(10, 101)
    with pytest.raises(TypeError):
        b.step(1.5)
    with pytest.raises(ValueError):
        b.summary(2**31)
    with pytest.raises(ValueError, match="program"):
        cells.ensemble("life", [1], 10, 35, 40)

    b.fill_random(35, 40, seed=1)
    kept = b.degrees
    with pytest.raises(FileNotFoundError, match="The file doesn't exist"):
        b.load(tmp_path / "missing.txt")
    (tmp_path / "bad.csv").write_text("x,y,v\n1,2,0.5\n70,2,0.5\n")
    with pytest.raises(ValueError, match="bad.csv line 3"):
        b.load(tmp_path / "bad.csv")
    os.mkfifo(tmp_path / "fifo")
    with pytest.raises(OSError, match="fifo: not a regular file"):
        b.load(tmp_path / "fifo")
    assert b.degrees.tobytes() == kept.tobytes()
    (tmp_path / "skip.txt").write_text("1\n2\n0,5\n99\n1\n1\nE\n")
    with pytest.warns(cells.CellsWarning) as caught:
        b.load(tmp_path / "skip.txt")
    skip = tmp_path / "skip.txt"
    assert [str(w.message) for w in caught] == [
        f'hazocell: {skip} line 3: degree "0,5": read as 0',
        f"hazocell: {skip} line 4: x 99 is off the board (0..63); record skipped",
    ]
    with pytest.raises(OSError, match="cannot write the dump"):
        b.dump(tmp_path / "no" / "such.csv")
