#!/usr/bin/python3
"""Boots the device image in QEMU and runs the DEP-8 tests inside it through the guest agent.

    device-vm.py KERNEL INITRD IMAGE TESTDIR OUTDIR TEST...

The files of TESTDIR (debian/tests) are copied into the machine at TESTS_DIR before the tests run.

Commands go in and results come out through qemu-guest-agent (guest-exec); screen pictures are
taken with QMP screendump. A test asks the host for an action (a picture, a USB stick plugged in
or pulled out, a tap on the screen, a word typed on the keyboard) by writing one line to
REQUEST_FILE and waits until the file is gone. Prints the time of every step; exits 1 when a test
fails or the machine does not come up.
"""

import base64
import json
import os
import socket
import subprocess
import sys
import time

REQUEST_FILE = "/run/quillet-device-test/request"
TESTS_DIR = "/usr/share/quillet-device-tests"
BOOT_TIMEOUT = 600
TEST_TIMEOUT = 600


def log(message):
    print(f"device-test: {message}", flush=True)


class Channel:
    """A line-oriented JSON channel on a UNIX socket (QMP or the guest agent)."""

    def __init__(self, path, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.buffer = b""

    def send(self, message):
        self.sock.sendall(json.dumps(message).encode() + b"\n")

    def receive(self, timeout):
        self.sock.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("channel closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)


class Qmp(Channel):
    def __init__(self, path):
        super().__init__(path, 30)
        self.receive(30)  # greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.send(message)
        while True:
            reply = self.receive(60)
            if "event" in reply:
                continue
            if "error" in reply:
                raise RuntimeError(f"{name}: {reply['error']}")
            return reply.get("return")

    def hmp(self, line):
        return self.command("human-monitor-command", **{"command-line": line})


class Agent(Channel):
    """The guest agent. guest-sync-delimited drops whatever an earlier, timed-out exchange left."""

    def __init__(self, path):
        super().__init__(path, 30)

    def sync(self, timeout):
        token = int(time.monotonic() * 1000) & 0x7FFFFFFF
        self.sock.sendall(b"\xff")
        self.send({"execute": "guest-sync-delimited", "arguments": {"id": token}})
        self.sock.settimeout(timeout)
        while True:
            while b"\xff" not in self.buffer:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise ConnectionError("agent closed")
                self.buffer += chunk
            self.buffer = self.buffer.split(b"\xff", 1)[1]
            reply = self.receive(timeout)
            if reply.get("return") == token:
                return

    def command(self, name, timeout=30, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.send(message)
        reply = self.receive(timeout)
        if "error" in reply:
            raise RuntimeError(f"{name}: {reply['error']}")
        return reply.get("return")

    def spawn(self, argv, env=None):
        arguments = {"path": argv[0], "arg": argv[1:], "capture-output": True}
        if env:
            arguments["env"] = env
        return self.command("guest-exec", **arguments)["pid"]

    def status(self, pid):
        return self.command("guest-exec-status", pid=pid)

    def run(self, argv, timeout=60, env=None):
        pid = self.spawn(argv, env)
        deadline = time.monotonic() + timeout
        while True:
            state = self.status(pid)
            if state["exited"]:
                out = base64.b64decode(state.get("out-data", ""))
                err = base64.b64decode(state.get("err-data", ""))
                return state.get("exitcode", -1), out, err
            if time.monotonic() > deadline:
                raise TimeoutError(" ".join(argv))
            time.sleep(0.2)

    def write_file(self, path, data, mode):
        handle = self.command("guest-file-open", path=path, mode="w")
        try:
            for offset in range(0, len(data), 49152):
                chunk = base64.b64encode(data[offset:offset + 49152]).decode()
                self.command("guest-file-write", handle=handle, **{"buf-b64": chunk})
        finally:
            self.command("guest-file-close", handle=handle)
        self.run(["/bin/chmod", oct(mode)[2:], path])

    def read_file(self, path):
        try:
            handle = self.command("guest-file-open", path=path, mode="r")
        except RuntimeError:
            return None
        data = b""
        try:
            while True:
                chunk = self.command("guest-file-read", handle=handle, count=65536)
                data += base64.b64decode(chunk["buf-b64"])
                if chunk["eof"]:
                    break
        finally:
            self.command("guest-file-close", handle=handle)
        return data


class Machine:
    def __init__(self, kernel, initrd, image, outdir):
        self.outdir = outdir
        self.qmp_path = os.path.join(outdir, "qmp.sock")
        self.qga_path = os.path.join(outdir, "qga.sock")
        self.usb_count = 0
        self.usb_plugged = []
        for path in (self.qmp_path, self.qga_path):
            if os.path.exists(path):
                os.unlink(path)
        accel = ["-accel", "tcg"]
        if os.environ.get("QUILLET_DEVICE_KVM") == "1":
            accel = ["-accel", "kvm"]
        command = [
            "qemu-system-x86_64", *accel, "-cpu", "max", "-smp", "2", "-m", "2048",
            "-kernel", kernel, "-initrd", initrd,
            "-append", "root=/dev/vda rw console=ttyS0 quiet systemd.show_status=0",
            "-drive", f"file={image},if=virtio,format=raw,snapshot=on",
            "-display", "none", "-vga", "none", "-device", "virtio-gpu-pci",
            "-device", "qemu-xhci,id=xhci", "-device", "usb-tablet,bus=xhci.0",
            "-device", "virtio-serial",
            "-chardev", f"socket,path={self.qga_path},server=on,wait=off,id=qga",
            "-device", "virtserialport,chardev=qga,name=org.qemu.guest_agent.0",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
            "-serial", f"file:{os.path.join(outdir, 'console.log')}",
            "-nic", "none", "-no-reboot",
        ]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
        self.qmp = Qmp(self.qmp_path)
        self.agent = None

    def wait_for_agent(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("QEMU ended")
            try:
                if self.agent is None:
                    self.agent = Agent(self.qga_path)
                self.agent.sync(5)
                return
            except (OSError, ConnectionError, ValueError):
                if self.agent is not None:
                    self.agent.sock.close()
                self.agent = None
                time.sleep(1)
        raise TimeoutError("the guest agent did not answer")

    def wait_running(self, timeout):
        deadline = time.monotonic() + timeout
        state = b""
        while time.monotonic() < deadline:
            _, state, _ = self.agent.run(["/usr/bin/systemctl", "is-system-running"])
            state = state.strip()
            if state in (b"running", b"degraded"):
                return state.decode()
            time.sleep(1)
        raise TimeoutError(f"the system stays {state.decode()}")

    def screendump(self, name):
        path = os.path.join(self.outdir, f"{name}.png")
        self.qmp.command("screendump", filename=path, format="png")
        return path

    def usb_plug(self):
        self.usb_count += 1
        index = self.usb_count
        stick = os.path.join(self.outdir, f"usb{index}.img")
        # A small FAT stick with a label.
        subprocess.run(["truncate", "-s", "64M", stick], check=True)
        subprocess.run(["mkfs.vfat", "-n", f"QUILLET{index}", stick], check=True,
                       stdout=subprocess.DEVNULL)
        self.qmp.hmp(f"drive_add 0 if=none,id=stick{index},file={stick},format=raw")
        self.qmp.command("device_add", driver="usb-storage", bus="xhci.0",
                         id=f"usbstick{index}", drive=f"stick{index}")
        self.usb_plugged.append(index)

    def usb_pull(self):
        if self.usb_plugged:
            index = self.usb_plugged.pop()
            self.qmp.command("device_del", id=f"usbstick{index}")

    def tap(self, x, y):
        """A tap at x, y in thousandths of the screen's width and height, with the tablet."""
        position = [{"type": "abs", "data": {"axis": "x", "value": x * 0x7FFF // 1000}},
                    {"type": "abs", "data": {"axis": "y", "value": y * 0x7FFF // 1000}}]
        self.qmp.command("input-send-event", events=position)
        for down in (True, False):
            self.qmp.command("input-send-event",
                             events=[{"type": "btn", "data": {"button": "left", "down": down}}])
            time.sleep(0.1)

    def type_word(self, word):
        """Types the word (letters and digits) and Return on the keyboard."""
        for key in [*word, "ret"]:
            self.qmp.command("send-key", keys=[{"type": "qcode", "data": key}])
            time.sleep(0.05)

    def handle_request(self):
        data = self.agent.read_file(REQUEST_FILE)
        if data is None:
            return
        words = data.decode(errors="replace").split()
        try:
            if len(words) == 2 and words[0] == "screen" and words[1].replace("-", "").isalnum():
                log(f"  picture {self.screendump(words[1])}")
            elif words == ["usb-plug"]:
                self.usb_plug()
                log("  USB stick plugged in")
            elif len(words) == 3 and words[0] == "tap" and all(w.isdigit() and int(w) <= 1000 for w in words[1:]):
                self.tap(int(words[1]), int(words[2]))
                log(f"  tap at {words[1]}, {words[2]} thousandths")
            elif len(words) == 2 and words[0] == "type" and words[1].isascii() and words[1].isalnum():
                # What is typed may be a password: it is not printed.
                self.type_word(words[1].lower())
                log(f"  typed {len(words[1])} keys and Return")
            elif words == ["usb-pull"]:
                self.usb_pull()
                log("  USB stick pulled out")
            else:
                log(f"  unknown request {words[0] if words else ''!r}")
        finally:
            self.agent.run(["/bin/rm", "-f", REQUEST_FILE])

    def copy_tests(self, testdir):
        self.agent.run(["/bin/rm", "-rf", TESTS_DIR])
        self.agent.run(["/bin/mkdir", "-p", TESTS_DIR])
        for entry in sorted(os.listdir(testdir)):
            source = os.path.join(testdir, entry)
            if os.path.isfile(source):
                with open(source, "rb") as f:
                    data = f.read()
                self.agent.write_file(f"{TESTS_DIR}/{entry}", data, os.stat(source).st_mode & 0o777)

    def run_test(self, name):
        artifacts = f"/var/tmp/quillet-device-artifacts/{name}"
        self.agent.run(["/bin/mkdir", "-p", artifacts, os.path.dirname(REQUEST_FILE)])
        env = ["PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root", "LANG=C.UTF-8",
               f"AUTOPKGTEST_ARTIFACTS={artifacts}", f"AUTOPKGTEST_TMP=/var/tmp/{name}.tmp",
               f"QUILLET_DEVICE_REQUEST={REQUEST_FILE}"]
        self.agent.run(["/bin/mkdir", "-p", f"/var/tmp/{name}.tmp"])
        pid = self.agent.spawn(["/bin/sh", "-c", f"cd {TESTS_DIR} && exec ./{name} 2>&1"], env)
        deadline = time.monotonic() + TEST_TIMEOUT
        while True:
            state = self.agent.status(pid)
            if state["exited"]:
                break
            if time.monotonic() > deadline:
                self.agent.run(["/bin/kill", "-9", str(pid)])
                state = {"exitcode": -1, "out-data": base64.b64encode(b"timed out\n")}
                break
            self.handle_request()
            time.sleep(0.3)
        output = base64.b64decode(state.get("out-data", ""))
        status = state.get("exitcode", -1)
        testdir = os.path.join(self.outdir, name)
        os.makedirs(testdir, exist_ok=True)
        with open(os.path.join(testdir, "output.log"), "wb") as f:
            f.write(output)
        code, archive, _ = self.agent.run(
            ["/bin/sh", "-c", f"tar -C {artifacts} -czf - . | base64 -w0"], timeout=120)
        if code == 0 and archive:
            subprocess.run(["tar", "-C", testdir, "-xzf", "-"], input=base64.b64decode(archive),
                           check=False)
        return status, output

    def collect_journal(self):
        code, out, _ = self.agent.run(["/bin/sh", "-c", "journalctl -b --no-pager -o short-monotonic"],
                                      timeout=300)
        with open(os.path.join(self.outdir, "journal.log"), "wb") as f:
            f.write(out)

    def stop(self):
        try:
            self.qmp.command("quit")
        except (OSError, RuntimeError, ConnectionError):
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    kernel, initrd, image, testdir, outdir, *tests = sys.argv[1:]
    os.makedirs(outdir, exist_ok=True)
    failed = []
    start = time.monotonic()
    machine = Machine(kernel, initrd, image, outdir)
    try:
        try:
            machine.wait_for_agent(BOOT_TIMEOUT)
            agent_time = time.monotonic() - start
            state = machine.wait_running(BOOT_TIMEOUT)
            log(f"boot: guest agent after {agent_time:.0f} s, system {state} after "
                f"{time.monotonic() - start:.0f} s")
        except (TimeoutError, RuntimeError) as error:
            log(f"boot: FAIL ({error}); console in {outdir}/console.log")
            machine.screendump("boot-failure")
            return 1
        machine.copy_tests(testdir)
        for name in tests:
            if "session" in failed:
                # Every other scenario needs the session: waiting for it again tells nothing new.
                failed.append(name)
                log(f"FAIL: {name} (not run: the session did not come up)")
                continue
            began = time.monotonic()
            status, output = machine.run_test(name)
            took = time.monotonic() - began
            verdict = "PASS" if status == 0 else ("SKIP" if status == 77 else "FAIL")
            if verdict == "FAIL":
                failed.append(name)
                sys.stdout.write(output.decode(errors="replace")[-4000:])
            log(f"{verdict}: {name} ({took:.0f} s, exit {status})")
        machine.collect_journal()
    finally:
        machine.stop()
    if failed:
        log(f"failed: {' '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
