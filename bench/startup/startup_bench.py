#!/usr/bin/env python3
"""Start-up and opened-files benchmark of the real program, offscreen, with a profile of its own.

Figures (one line each, with the load average of the moment):
  - start to the server answering, with a fresh profile and with an existing one (median of the
    rounds); nginx's start to answer in the same run
  - idle memory (resident, 5 s after the server answered; median of the rounds) of the running
    instance, split into private memory (heap, stacks) and mapped files (code, fonts, compiled views);
    nginx's for reference
  - N paths on the command line of a first start: server answering, files in the send selection
  - a second start with N other paths while the instance runs: the second start's exit, the files in
    the running instance's selection, and its memory after it settled, compared with its idle memory
    and with its memory once a second start without paths has shown its window (the hand-over shows
    the window too, and a shown window has its own memory: its picture and the views on it)

Run through bench/startup/run.sh (loopback-only network namespace, nginx installed when missing).
"""
import argparse
import os
import re
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import tempfile
import time

PORT = 17900


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except FileNotFoundError:
        pass
    return float("nan")


def memory(pid):
    """Resident memory in MB: (all, private anonymous, mapped files)."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if parts[0] in ("Rss:", "Anonymous:"):
                    fields[parts[0]] = int(parts[1]) / 1024
    except FileNotFoundError:
        return float("nan"), float("nan"), float("nan")
    return fields["Rss:"], fields["Anonymous:"], fields["Rss:"] - fields["Anonymous:"]


def memory_text(m):
    return f"{m[0]:.1f} MB (private {m[1]:.1f}, mapped files {m[2]:.1f})"


def median_memory(samples):
    return tuple(statistics.median(s[i] for s in samples) for i in range(3))


def answers(port, https):
    """True when something answers an HTTP request on 127.0.0.1:port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2) as raw:
            sock = raw
            if https:
                context = ssl.create_default_context()
                context.check_hostname = False
                context.verify_mode = ssl.CERT_NONE
                sock = context.wrap_socket(raw, server_hostname="localhost")
            sock.sendall(b"GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            return sock.recv(16).startswith(b"HTTP/")
    except (OSError, ssl.SSLError):
        return False


def wait_until(predicate, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return time.monotonic()
        time.sleep(0.002)
    return None


class Profile:
    def __init__(self, root, binary):
        self.home = root
        self.binary = binary
        self.env = dict(os.environ, HOME=root, XDG_CONFIG_HOME=f"{root}/.config",
                        XDG_DATA_HOME=f"{root}/.local/share", XDG_RUNTIME_DIR=root,
                        QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
        os.makedirs(f"{root}/.config/kestrow", exist_ok=True)
        with open(f"{root}/.config/kestrow/preferences.json", "w") as f:
            f.write('{"kestrow.isAgreePrivacy": true, "kestrow.ls_port": %d}' % PORT)
        self.log = f"{root}/Documents/velmora_logs.txt"

    def start(self, args):
        return subprocess.Popen([self.binary, "--hidden", *args], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def log_has(self, pattern):
        try:
            with open(self.log, errors="replace") as f:
                return pattern in f.read()
        except FileNotFoundError:
            return False

    def clear_log(self):
        if os.path.exists(self.log):
            os.remove(self.log)


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def kestrow_start(profile, args=()):
    t0 = time.monotonic()
    process = profile.start(list(args))
    up = wait_until(lambda: answers(PORT, True), 30)
    return process, t0, up


def nginx_start(root):
    conf = f"{root}/nginx.conf"
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process on; worker_processes 1; pid {root}/nginx.pid;
error_log {root}/nginx-error.log; events {{ worker_connections 64; }}
http {{ access_log off; client_body_temp_path {root}; proxy_temp_path {root}; fastcgi_temp_path {root};
uwsgi_temp_path {root}; scgi_temp_path {root};
server {{ listen 127.0.0.1:{PORT + 1}; location / {{ return 200 "ok"; }} }} }}
""")
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    t0 = time.monotonic()
    process = subprocess.Popen([nginx, "-c", conf, "-p", root], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    up = wait_until(lambda: answers(PORT + 1, False), 10)
    return process, t0, up


def nginx_rss(process):
    total = rss_mb(process.pid)
    for child in subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True,
                                text=True).stdout.split():
        total += rss_mb(int(child))
    return total


def make_files(folder, count):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = f"{folder}/f{i:05d}.txt"
        with open(path, "w") as f:
            f.write(str(i))
        paths.append(path)
    return paths


def figure(name, value, unit, extra=""):
    print(f"{name}: {value:.0f} {unit}{extra}  (load {loadavg()})", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--paths", type=int, default=10000, help="0: start-up and idle figures only")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    have_nginx = shutil.which("nginx") or os.path.exists("/usr/sbin/nginx")

    with tempfile.TemporaryDirectory() as root:
        # Each fresh start makes its profile (identity, settings); the last one is used from then on.
        fresh = []
        for i in range(options.rounds):
            profile = Profile(f"{root}/home{i}", os.path.abspath(options.binary))
            process, t0, up = kestrow_start(profile)
            if up is None:
                raise SystemExit("the server never answered")
            fresh.append((up - t0) * 1000)
            stop(process)
        figure("start to server answering, fresh profile, median", statistics.median(fresh), "ms",
               f" (best {min(fresh):.0f} ms)")

        times, nginx_times, idle_samples = [], [], []
        for _ in range(options.rounds):
            process, t0, up = kestrow_start(profile)
            times.append((up - t0) * 1000)
            time.sleep(5)
            idle_samples.append(memory(process.pid))
            stop(process)
            if have_nginx:
                nginx, n0, nup = nginx_start(root)
                nginx_times.append((nup - n0) * 1000)
                stop(nginx)
        reference = f"; nginx median {statistics.median(nginx_times):.0f} ms" if nginx_times else ""
        figure("start to server answering, existing profile, median", statistics.median(times), "ms",
               f" (best {min(times):.0f} ms{reference})")

        reference = ""
        if have_nginx:
            nginx, _, _ = nginx_start(root)
            time.sleep(0.5)
            reference = f" (nginx {nginx_rss(nginx):.1f} MB)"
            stop(nginx)
        idle = median_memory(idle_samples)
        print(f"idle memory offscreen, median: {memory_text(idle)}, least {min(s[0] for s in idle_samples):.1f} MB"
              f"{reference}  (load {loadavg()})", flush=True)

        if options.paths == 0:
            return
        first = make_files(f"{root}/first", options.paths)
        second = make_files(f"{root}/second", options.paths)
        profile.clear_log()
        t0 = time.monotonic()
        process = profile.start(first)
        up = wait_until(lambda: answers(PORT, True), 60)
        selected = wait_until(lambda: profile.log_has(f"The send selection holds {options.paths} files"), 120)
        figure(f"{options.paths} paths, first start: server answering", ((up or t0) - t0) * 1000, "ms",
               "" if up else " (never)")
        figure(f"{options.paths} paths, first start: files in the selection", ((selected or t0) - t0) * 1000,
               "ms", "" if selected else " (never)")
        stop(process)

        # The running instance gets the second batch: its memory is compared with its idle memory, and
        # with its memory once its window was shown by a second start without paths.
        profile.clear_log()
        process, _, up = kestrow_start(profile)
        time.sleep(5)
        idle = memory(process.pid)
        profile.start([]).wait(60)
        time.sleep(5)
        shown = memory(process.pid)
        t0 = time.monotonic()
        second_start = profile.start(second)
        code = second_start.wait(60)
        exited = time.monotonic()
        selected = wait_until(lambda: profile.log_has(f"The send selection holds {options.paths} files"), 120)
        figure(f"{options.paths} paths, second start: hand-over done (exit {code})", (exited - t0) * 1000, "ms")
        figure(f"{options.paths} paths, second start: files in the running selection",
               ((selected or t0) - t0) * 1000, "ms", "" if selected else " (never)")
        time.sleep(5)
        after = memory(process.pid)
        print(f"{options.paths} paths, second start: running instance memory {memory_text(after)}; idle before "
              f"{memory_text(idle)}: +{after[0] - idle[0]:.1f} MB; window shown, nothing selected "
              f"{memory_text(shown)}: +{after[0] - shown[0]:.1f} MB  (load {loadavg()})", flush=True)
        stop(process)


if __name__ == "__main__":
    main()
