#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zelvano-cli convert as users run it, against the tools they would otherwise run.

Usage: bench/run_cli.py [build-dir] [rounds]

- Speed: 16 MB of Russian prose to Latin (-r) and its Latin back to Cyrillic, each against
  `iconv -f utf-8 -t utf-16le` on the same file (iconv merely transcodes; the figure asks
  that transliterating is no slower). Each round runs the pair in turn, alternating which
  goes first; the ratio iconv/zelvano is taken per pair and the median and spread are
  printed, for wall time and for CPU time (user + system, less disturbed by other load).
- uconv: `uconv -x Russian-Latin/BGN` and `Latin-Russian/BGN`, ICU's command-line
  transliterator as its users run it (it reads and transliterates line by line), against
  zelvano-cli on the same files.
- Latency: a line written to zelvano-cli's input pipe, until its conversion can be read
  from the output pipe; the writer keeps the pipe open throughout.
- Memory: peak resident memory of the speed runs, of 1 GiB written through a pipe, of
  /dev/zero for three seconds, and of a profile that writes 1000 characters for one; the temporary folder given to those runs must stay
  empty.
"""
import atexit
import os
import shutil
import select
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
cli = os.path.join(build, "cli", "zelvano-cli")
maker = os.path.join(build, "bench", "make_bench_text")
scratch = tempfile.mkdtemp(prefix="zelvano-bench-")
atexit.register(shutil.rmtree, scratch, True)  # also when a run fails or is interrupted
empty_tmp = os.path.join(scratch, "tmp")
os.mkdir(empty_tmp)
env = dict(os.environ, ZELVANO_REGISTRY=os.path.join(scratch, "no-store.db"), TMPDIR=empty_tmp, LC_ALL="C.UTF-8")
peak_kib = {}


def run(name, argv, stdin_path=None, stdin=None):
    """Runs a command with its output thrown away; returns (wall s, cpu s)."""
    with open(stdin_path, "rb") if stdin_path else open(os.devnull, "rb") as src, open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdin=stdin if stdin is not None else src, stdout=sink,
                                stderr=subprocess.DEVNULL, env=env)
        _, _, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime


def peak(name, argv, stdin_path=None, stdin=None):
    """Peak resident memory of a command, from GNU time: the rusage of a child forked from
    this interpreter would count the interpreter's own pages from before the exec."""
    report = os.path.join(scratch, "time.out")
    with open(stdin_path, "rb") if stdin_path else open(os.devnull, "rb") as src, open(os.devnull, "wb") as sink:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *argv], stdin=stdin if stdin is not None else src,
                       stdout=sink, stderr=subprocess.DEVNULL, env=env)
    with open(report) as f:
        peak_kib[name] = max(peak_kib.get(name, 0), int(f.read().split()[-1]))


def spread(values):
    return f"median {statistics.median(values):6.2f}  (min {min(values):.2f}, max {max(values):.2f}, n={len(values)})"


russian = os.path.join(scratch, "ru.txt")
latin = os.path.join(scratch, "lat.txt")
with open(russian, "wb") as f:
    subprocess.run([maker, "cyrillic", "2"], stdout=f, check=True)
with open(latin, "wb") as f:
    subprocess.run([maker, "latin", "2"], stdout=f, check=True)

print(f"inputs: Russian {os.path.getsize(russian) / 1e6:.1f} MB, its Latin {os.path.getsize(latin) / 1e6:.1f} MB; "
      f"{rounds} rounds; load average {os.getloadavg()[0]:.1f}")
print()
print("iconv -f utf-8 -t utf-16le time / zelvano-cli convert time (target >= 1.0)")
for label, path, args in (("Russian -> Latin (-r)", russian, ["-r"]), ("Latin -> Cyrillic", latin, [])):
    wall, cpu = [], []
    for i in range(rounds):
        pair = [("zelvano", [cli, "convert", *args]), ("iconv", ["iconv", "-f", "utf-8", "-t", "utf-16le"])]
        if i % 2:
            pair.reverse()
        times = {name: run(name, argv, path) for name, argv in pair}
        wall.append(times["iconv"][0] / times["zelvano"][0])
        cpu.append(times["iconv"][1] / times["zelvano"][1])
    print(f"  {label:24} wall {spread(wall)}")
    print(f"  {'':24} cpu  {spread(cpu)}")

print()
print("uconv -x ... time / zelvano-cli convert time, same files (target >= 30)")
for label, path, args, rule in (("Russian -> Latin", russian, ["-r"], "Russian-Latin/BGN"),
                                ("Latin -> Cyrillic", latin, [], "Latin-Russian/BGN")):
    wall, cpu = [], []
    for i in range(3):
        z = run("zelvano", [cli, "convert", *args], path)
        u = run("uconv", ["uconv", "-f", "utf-8", "-t", "utf-8", "-x", rule], path)
        wall.append(u[0] / z[0])
        cpu.append(u[1] / z[1])
    print(f"  {label:24} wall {spread(wall)}")
    print(f"  {'':24} cpu  {spread(cpu)}")

print()
proc = subprocess.Popen([cli, "convert"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                        env=env, bufsize=0)
delays = []
line = "Shchuka i schuka, ja idu domojj, privet, mir!\n".encode()
for i in range(200):
    start = time.perf_counter()
    proc.stdin.write(line)
    got = b""
    while not got.endswith(b"\n"):
        select.select([proc.stdout], [], [])
        got += os.read(proc.stdout.fileno(), 4096)
    delays.append((time.perf_counter() - start) * 1000)
    time.sleep(0.002)
proc.stdin.close()
proc.wait()
print(f"line through the pipe to its conversion, ms (target < 10): {spread(delays)}, "
      f"99th percentile {sorted(delays)[int(len(delays) * 0.99) - 1]:.2f}")

# 1 GiB through a pipe, fed by a writer process so no file holds it.
writer = subprocess.Popen([maker, "cyrillic", "128"], stdout=subprocess.PIPE)
peak("zelvano, 1 GiB through a pipe", [cli, "convert", "-r"], stdin=writer.stdout)
writer.stdout.close()
writer.wait()
# /dev/zero for three seconds: timeout stops it, GNU time still reports its peak.
peak("zelvano, /dev/zero for 3 s", ["timeout", "3", cli, "convert"], "/dev/zero")
for label, path, args in (("Russian -> Latin", russian, ["-r"]), ("Latin -> Cyrillic", latin, [])):
    peak(f"zelvano, {label}", [cli, "convert", *args], path)
    peak(f"iconv, {label}", ["iconv", "-f", "utf-8", "-t", "utf-16le"], path)
# A profile that writes a thousand characters for one: the conversion of a piece of input
# is a thousand times its size, yet memory must stay bounded.
long_profile = os.path.join(scratch, "long.ini")
with open(long_profile, "wb") as f:
    f.write(b"\xff\xfe" + ("[Translation]\r\na -> <- " + "b" * 1000 + "\r\n").encode("utf-16-le"))
peak("zelvano, 1000 characters for one", [cli, "convert", "--profile-file", long_profile], latin)
print()
print("peak resident memory, MiB (zelvano target < 64)")
for name, kib in peak_kib.items():
    print(f"  {name:34} {kib / 1024:7.1f}")
leftovers = os.listdir(empty_tmp)
print(f"files left in the temporary folder given to every run: {len(leftovers)} (target 0)")

