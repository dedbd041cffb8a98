#!/usr/bin/env python3
"""Network play on loopback: N headless engines (each in its own copy of the base folder) play
a 256-element project with every sync flag on, each driving the elements it owns, for 300
ticks. Prints the state bytes each machine sent and took per second, for N = 2, 4, 8, 16.
Usage: bench/network_loopback.py [BUILD]   (BUILD: the build folder, default build)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
ZUVEL = os.path.join(BUILD, "zuvel")
TICKS = 300
PORT = 27300


def line(name, brain, sync, owner, x="0"):
    f = ["0"] * 50
    f[0], f[1], f[2], f[3], f[4] = name, "./cameras/default_.03d", "./sounds/null_.wav", brain, x
    f[30] = f[31] = f[32] = "1"
    f[36], f[37], f[38], f[40] = "160/120/479/359/0/20&40/7", "0/1", "4096/2/50/0", ""
    f[41] = f[42] = f[43] = "1000"
    f[46], f[47] = str(sync), str(owner)
    return "|".join(f)


def make_base(folder, machines, machine):
    shutil.copytree(os.path.join(BUILD, "base"), folder)
    os.makedirs(os.path.join(folder, "brains/net"))
    crlf = lambda t: t.replace("\n", "\r\n").encode()
    with open(os.path.join(folder, "brains/net/drive.brn"), "wb") as f:
        f.write(crlf("if machine_element(element) = machine_number()\n"
                     "  position_x_add(element, 512)\n  rotation_y_add(element, 90)\nendif\n"))
    with open(os.path.join(folder, "brains/net/machine.brn"), "wb") as f:
        f.write(crlf("machine_number_set(position_x(element) / 512000)\n"))
    lines = [";Loopback", "256"]
    lines += [line("E%d" % i, "./brains/net/drive.brn", 0x7FF, i % machines + 1) for i in range(255)]
    lines += [line("Machine", "./brains/net/machine.brn", 0, 0, str(machine)), "|||"]
    with open(os.path.join(folder, "net.prj"), "wb") as f:
        f.write(crlf("\n".join(lines) + "\n"))


def wait_for(path, text, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if text in open(path).read():
            return True
        time.sleep(0.05)
    return False


def run(machines, root):
    engines = []
    for m in range(1, machines + 1):
        folder = os.path.join(root, "m%d" % m)
        make_base(folder, machines, m)
        net = ["--net-host", "loop", "--net-port", str(PORT)] if m == 1 else \
              ["--net-join", "127.0.0.1:%d" % PORT]
        out = os.path.join(folder, "out.txt")
        p = subprocess.Popen([ZUVEL, "play", os.path.join(folder, "net.prj"), "--base", folder,
                              "--headless", "--verbose", "--ticks", str(TICKS)] + net,
                             stdout=open(out, "w"), stderr=subprocess.STDOUT)
        engines.append((p, out))
        if m == 1:
            wait_for(out, "Compiling brains")  # the host answers joins once it plays
            time.sleep(0.5)
        elif not wait_for(out, "joined"):
            print("machine %d did not join:" % m, open(out).read())
    sent = taken = 0
    for p, out in engines:
        p.wait()
        found = re.search(r"\((\d+) bytes\) sent, \d+ \((\d+) bytes\) taken", open(out).read())
        sent += int(found.group(1)) if found else 0
        taken += int(found.group(2)) if found else 0
    seconds = TICKS / 30
    print("%2d machines: %8.0f bytes sent, %8.0f taken per second per machine"
          % (machines, sent / machines / seconds, taken / machines / seconds))


def main():
    for machines in (2, 4, 8, 16):
        root = tempfile.mkdtemp(prefix="zuvel-loopback-")
        try:
            run(machines, root)
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
