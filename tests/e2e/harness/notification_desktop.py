"""The desktop's notification server for the e2e tests: notification_server.py in a process of its
own, and what it has logged."""

import json
import os
import subprocess

import tarnwell_e2e as e2e

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")


class NotificationServer:
    def __init__(self, name, delay_summary=None, delay=0):
        self.log_path = os.path.join(e2e.run_dir(), name + ".notifications.jsonl")
        command = ["/usr/bin/python3", SERVER, self.log_path]
        if delay_summary is not None:
            command += ["--delay-summary", delay_summary, "--delay", str(delay)]
        self.process = subprocess.Popen(command)
        e2e.wait_until(lambda: any(e["event"] == "ready" for e in self.entries()), timeout=20,
                       message="the notification server to own its name")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def entries(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def notifications(self, summary=None):
        return [e for e in self.entries()
                if e["event"] == "notify" and (summary is None or e["summary"] == summary)]

    def wait_for(self, summary, count=1, timeout=30):
        return e2e.wait_until(lambda: (lambda found: found if len(found) >= count else None)(
            self.notifications(summary)), timeout=timeout,
            message="%d notification(s) %r" % (count, summary[:40]))
