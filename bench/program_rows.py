#!/usr/bin/env python3
"""The program as users run it: `zembra --port` against `zembra-vdrive
--wire-timing --turnaround-us 1000`, each its own process, the GUI on a
virtual display and worked through the desktop accessibility bus, as a
screen reader would. Times come from the drive's own log of the wire ("<- "
when a command's last byte arrived, "-> " when a reply starts to leave),
stamped as each line reaches this process; the floors come from the same
log's bytes. Prints ROW lines for scripts/bench.

   program_rows.py BIN_DIR SECONDS   (run under a display and a session bus)
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

TURNAROUND_MS = 1.0
READ_PAUSE_MS = 50.0
WRITE_PAUSE_MS = 100.0


def row(figure, measured, floor, ratio, goal, met):
    print("ROW\t%s\t%s\t%s\t%s\t%s\t%s" % (figure, measured, floor, ratio, goal, "yes" if met else "NO"), flush=True)


def wire_bytes(printable):
    """Bytes of a logged line: one per character or escape ("\\r", "\\xHH")."""
    count, i = 0, 0
    while i < len(printable):
        if printable[i] == "\\":
            i += 4 if printable[i + 1:i + 2] == "x" else 2
        else:
            i += 1
        count += 1
    return count


class Drive:
    """zembra-vdrive as a child; every log line kept with its arrival here."""

    def __init__(self, bindir, baud):
        self.baud = baud
        self.proc = subprocess.Popen(
            [os.path.join(bindir, "zembra-vdrive"), "--baud", str(baud), "--wire-timing", "--turnaround-us",
             str(int(TURNAROUND_MS * 1000))], stdout=subprocess.PIPE, text=True, bufsize=1)
        first = self.proc.stdout.readline()
        match = re.match(r"zembra-vdrive: (\S+)", first)
        if not match:
            raise RuntimeError("zembra-vdrive did not name its pty: %r" % first)
        self.path = match.group(1)
        self.lines = []  # (monotonic seconds, "<-" or "->", printable text)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            at = time.monotonic()
            line = line.rstrip("\n")
            if line[:3] in ("<- ", "-> "):
                with self.lock:
                    self.lines.append((at, line[:2], line[3:]))

    def log(self):
        with self.lock:
            return list(self.lines)

    def wire_ms(self, nbytes):
        return nbytes * 10.0 * 1000.0 / self.baud

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)


class Program:
    """zembra --port PATH, its settings in a folder of its own."""

    def __init__(self, bindir, drive):
        self.config = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.config.name, "DIRER"))
        with open(os.path.join(self.config.name, "DIRER", "Zembra.conf"), "w") as f:
            f.write("[QnZembra]\nComBand=%d\n" % drive.baud)
        env = dict(os.environ, XDG_CONFIG_HOME=self.config.name, QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.proc = subprocess.Popen([os.path.join(bindir, "zembra"), "--port", drive.path], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = None

    def accessible(self, seconds=20):
        import pyatspi
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a and a.get_process_id() == self.proc.pid:
                        self.app = a
                        return True
                except Exception:
                    pass
            time.sleep(0.2)
        return False

    def find(self, description, name=None, root=None):
        """The first showing object with this description (and name)."""
        import pyatspi
        found = []

        def walk(node):
            if found:
                return
            try:
                if node.description == description and (name is None or node.name == name) \
                        and node.getState().contains(pyatspi.STATE_SHOWING):
                    found.append(node)
                    return
                for i in range(node.childCount):
                    walk(node.getChildAtIndex(i))
            except Exception:
                pass

        walk(root or self.app)
        return found[0] if found else None

    def press(self, description, name=None):
        node = self.find(description, name)
        if node is None:
            return False
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("press", "click", "toggle", "Press", "Toggle"):
                return action.doAction(i)
        return action.doAction(0)

    def select_tab(self, name):
        tabs = self.find("idc_29029")
        if tabs is None:
            return False
        for i in range(tabs.childCount):
            tab = tabs.getChildAtIndex(i)
            if tab.name == name:
                return tab.queryAction().doAction(0)
        return False

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.config.cleanup()


def wait_quiet(drive, quiet_s, limit_s):
    """Waits until the drive's log has been still for `quiet_s`."""
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        log = drive.log()
        if log and time.monotonic() - log[-1][0] >= quiet_s:
            return True
        time.sleep(0.05)
    return False


def wait_for(condition, limit_s):
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def exchanges(log):
    """(arrival of the command, its text, bytes of the reply that followed)."""
    out = []
    for at, way, text in log:
        if way == "<-":
            out.append([at, text, 0])
        elif out:
            out[-1][2] += wire_bytes(text)
    return out


def read_ratio(drive, log):
    """The parameter read: from the first step's command at the drive to
    the last step's, beside the floor of the same stretch: each step's
    turnaround, reply bytes, 50 ms pause from the reply's arrival and the
    next command's bytes."""
    ex = exchanges(log)
    first = next((k for k, e in enumerate(ex) if e[1] == "GSI"), None)
    if first is None or len(ex) < first + 39:
        return None
    steps = ex[first:first + 39]
    measured = (steps[-1][0] - steps[0][0]) * 1000.0
    floor = 0.0
    for a, b in zip(steps, steps[1:]):
        floor += TURNAROUND_MS + drive.wire_ms(a[2]) + READ_PAUSE_MS + drive.wire_ms(wire_bytes(b[1]) + 1)
    gaps = [(b[0] - a[0]) * 1000.0 for a, b in zip(steps, steps[1:])]
    return measured, floor, gaps


def write_ratio(drive, log):
    """The write of the form: from its first command at the drive to its
    last, beside the floor of the same stretch: 100 ms from each command's
    arrival, then the next one's bytes. Writes are the commands that do not
    ask ("G...")."""
    steps = [e for e in exchanges(log) if not e[1].startswith("G")]
    if len(steps) < 2:
        return None
    measured = (steps[-1][0] - steps[0][0]) * 1000.0
    floor = sum(WRITE_PAUSE_MS + drive.wire_ms(wire_bytes(b[1]) + 1) for b in steps[1:])
    return measured, floor, len(steps)


def sampling_ratio(drive, log, start, end):
    """Polls per second at the drive between `start` and `end`, and the
    line's ceiling: one exchange per the poll's and its answer's bytes at
    ten bits each, plus the drive's turnaround."""
    polls = [e for e in exchanges([l for l in log if start <= l[0] < end]) if e[1] == "GV"]
    if len(polls) < 2:
        return None
    rate = (len(polls) - 1) / (polls[-1][0] - polls[0][0])
    reply = sum(e[2] for e in polls) / len(polls)
    ceiling = 1000.0 / (drive.wire_ms(3 + reply) + TURNAROUND_MS)
    return rate, ceiling, 3 + reply


def run(bindir, baud, seconds, write, wake_us):
    drive = Drive(bindir, baud)
    program = Program(bindir, drive)
    try:
        if not program.accessible():
            row("zembra --port at %d baud" % baud, "not on the accessibility bus", "—", "—", "", False)
            return
        wait_quiet(drive, 1.5, 30)
        got = read_ratio(drive, drive.log())
        figure = "zembra --port: start-up read of 39 at %d baud" % baud
        if got:
            m, f, _ = got
            row(figure, "%.0f ms" % m, "%.0f ms" % f, "%.3f" % (m / f), "0.98–1.02 × floor", 0.98 * f <= m <= 1.02 * f)
        else:
            row(figure, "no whole read seen", "—", "—", "0.98–1.02 × floor", False)
        if write:
            before = len(drive.log())
            program.press("idc_1140", "设 置")
            wait_for(lambda: any(not e[1].startswith("G") for e in exchanges(drive.log()[before:])), 10)
            wait_quiet(drive, 1.5, 60)
            got = write_ratio(drive, drive.log()[before:])
            figure = "zembra --port: write of the form at %d baud" % baud
            if got:
                m, f, n = got
                row(figure + " (%d commands)" % n, "%.0f ms" % m, "%.0f ms" % f, "%.3f" % (m / f),
                    "0.98–1.02 × floor", 0.98 * f <= m <= 1.02 * f)
            else:
                row(figure, "no write seen", "—", "—", "0.98–1.02 × floor", False)
        program.select_tab("PID调试")
        time.sleep(0.5)
        program.press("idc_1290", "快速采样")
        program.press("idc_1140", "监测")
        # Measured from the first poll on, after a second to settle.
        wait_for(lambda: any(e[1] == "GV" for e in exchanges(drive.log())), 10)
        start = time.monotonic() + 1.0
        time.sleep(1.0 + seconds)
        end = time.monotonic()
        program.press("idc_1169", "停止")
        got = sampling_ratio(drive, drive.log(), start, end)
        figure = "zembra --port: fast sampling at %d baud for %d s: polls per second" % (baud, seconds)
        if got:
            rate, ceiling, nbytes = got
            row(figure, "%.1f" % rate, "%.1f (the line, %.1f bytes and 1 ms an exchange)" % (ceiling, nbytes),
                "%.3f" % (rate / ceiling), "≥ 0.97", rate >= 0.97 * ceiling)
            machine = 1000.0 / (1000.0 / ceiling + wake_us / 1000.0)
            row("zembra --port: fast sampling at %d baud against the line and this machine's pty exchange" % baud,
                "%.1f" % rate, "%.1f (the line plus %.0f µs an exchange)" % (machine, wake_us),
                "%.3f" % (rate / machine), "≥ 0.97", rate >= 0.97 * machine)
        else:
            row(figure, "no polls seen", "—", "—", "≥ 0.97", False)
    finally:
        program.stop()
        drive.stop()


def machine_wake_us(rounds=400):
    """This machine's own cost of an exchange beyond the wire: a pty round
    trip between two processes that each wait asleep, after an idle pause
    as long as a poll's time on the line (median, microseconds). Any
    program pays it on every poll; it is the reference for what remains
    of fast sampling's gap, not a goal."""
    import pty
    import tty
    master, slave = pty.openpty()
    tty.setraw(slave)
    child = os.fork()
    if child == 0:
        os.close(master)
        try:
            while True:
                data = os.read(slave, 64)
                if not data:
                    break
                os.write(slave, data)
        finally:
            os._exit(0)
    os.close(slave)
    times = []
    try:
        for _ in range(rounds):
            time.sleep(0.004)
            start = time.monotonic()
            os.write(master, b"GV\r")
            got = b""
            while len(got) < 3:
                got += os.read(master, 64)
            times.append((time.monotonic() - start) * 1e6)
    finally:
        os.kill(child, 9)
        os.waitpid(child, 0)
        os.close(master)
    times.sort()
    return times[len(times) // 2]


if __name__ == "__main__":
    bindir, seconds = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 60
    wake = machine_wake_us()
    row("this machine: a pty exchange after an idle wait (median, any program's cost beyond the wire)",
        "%.0f µs" % wake, "—", "—", "reference", True)
    for baud, write in ((9600, True), (19200, False)):
        try:
            run(bindir, baud, seconds, write, wake)
        except Exception as error:  # a row that could not run is a missed goal, not a silent gap
            row("zembra --port at %d baud" % baud, "could not run: %s" % error, "—", "—", "", False)
