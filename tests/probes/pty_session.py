#!/usr/bin/env python3
"""Runs console_probe on a pseudo-terminal, types at it, and checks that the terminal's
mode is raw while keys are read and exactly as before once the probe has ended, however
it ended. Usage: pty_session.py PROBE SCENARIO. Prints "ok" or the first failure."""

import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time


class Session:
    def __init__(self, probe, ops):
        self.master, self.slave = os.openpty()
        self.before = self.stty("-g")
        self.out = b""
        self.proc = subprocess.Popen(
            [probe, ops], stdin=self.slave, stdout=self.slave, stderr=self.slave,
            start_new_session=True, preexec_fn=self.take_terminal)

    @staticmethod
    def take_terminal():
        # The pty becomes the controlling terminal, so that Ctrl-C typed at it signals.
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def stty(self, *args):
        return subprocess.run(["stty", *args], stdin=self.slave, capture_output=True,
                              text=True, check=True).stdout.strip()

    def send(self, data):
        os.write(self.master, data)

    def expect(self, text, timeout=10.0):
        want = text.encode()
        end = time.monotonic() + timeout
        while want not in self.out:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError("waited for %r, got %r" % (text, self.out))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.out += os.read(self.master, 4096)
                except OSError:
                    raise AssertionError("probe closed the terminal; got %r" % self.out)
        self.out = self.out[self.out.index(want) + len(want):]

    def expect_raw(self):
        modes = self.stty("-a").split()
        for flag in ("-icanon", "-echo", "isig"):
            if flag not in modes:
                raise AssertionError("while reading keys: %s not set" % flag)

    def wait_cooked(self, timeout=10.0):
        # A line typed before the probe asks for it would be read in raw mode, unechoed:
        # wait as a user waits for the prompt.
        end = time.monotonic() + timeout
        while "-icanon" in self.stty("-a").split():
            if time.monotonic() > end:
                raise AssertionError("the terminal never went to line editing")
            time.sleep(0.02)

    def finish(self, signal_number=0):
        try:
            code = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("probe did not end")
        if code != -signal_number:
            raise AssertionError("probe ended with %d, expected %d" % (code, -signal_number))
        after = self.stty("-g")
        if after != self.before:
            raise AssertionError("terminal mode changed:\n  %s\n  %s" % (self.before, after))


def keys_and_line(probe):
    s = Session(probe, "kkkww")
    s.send(b"\x1b[A")
    s.expect("key 0\r\nkey 72\r\n")
    s.expect_raw()
    s.send(b"\x1b")  # a lone Esc: the key once nothing follows
    s.expect("key 27\r\n")
    s.wait_cooked()
    s.send(b"hello world\n")
    s.expect("hello world")  # echoed while the line is typed
    s.expect("word hello\r\nword world\r\n")
    s.finish()


def sigterm_while_raw(probe):
    s = Session(probe, "kk")
    s.send(b"a")
    s.expect("key 97\r\n")
    s.expect_raw()
    s.proc.send_signal(signal.SIGTERM)
    s.finish(signal.SIGTERM)


def ctrl_c_while_raw(probe):
    s = Session(probe, "kk")
    s.send(b"a")
    s.expect("key 97\r\n")
    s.expect_raw()
    s.send(b"\x03")  # ISIG is kept in raw mode, so this is SIGINT
    s.finish(signal.SIGINT)


def sighup_while_raw(probe):
    s = Session(probe, "kk")
    s.send(b"a")
    s.expect("key 97\r\n")
    s.proc.send_signal(signal.SIGHUP)
    s.finish(signal.SIGHUP)


def second_signal_while_stuck(probe):
    # The first signal restores the terminal at once, even though the program does not
    # get round to ending; a second one ends it without waiting.
    s = Session(probe, "kb")
    s.send(b"a")
    s.expect("key 97\r\nbusy\r\n")
    s.expect_raw()
    s.proc.send_signal(signal.SIGTERM)
    end = time.monotonic() + 5
    while s.stty("-g") != s.before:
        if time.monotonic() > end:
            raise AssertionError("first signal did not restore the terminal")
        time.sleep(0.05)
    if s.proc.poll() is not None:
        raise AssertionError("a busy program ended at the first signal")
    s.proc.send_signal(signal.SIGTERM)
    try:
        s.proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise AssertionError("second signal did not end the program")
    s.finish(signal.SIGTERM)


SCENARIOS = {
    "keys_and_line": keys_and_line,
    "sigterm_while_raw": sigterm_while_raw,
    "ctrl_c_while_raw": ctrl_c_while_raw,
    "sighup_while_raw": sighup_while_raw,
    "second_signal_while_stuck": second_signal_while_stuck,
}

if __name__ == "__main__":
    try:
        SCENARIOS[sys.argv[2]](sys.argv[1])
    except AssertionError as e:
        print(e)
        sys.exit(1)
    print("ok")
