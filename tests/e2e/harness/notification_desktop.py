"""The desktop's notification server for the e2e tests: notification_server.py in a process of its
own, and what it has logged."""

import os

import tarnwell_e2e as e2e

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")


class NotificationServer(e2e.LoggingHelper):
    def __init__(self, name, delay_summaries=(), delay=0):
        """The calls whose summary is one of `delay_summaries` are answered `delay` s late."""
        command = ["/usr/bin/python3", SERVER, "--delay", str(delay)]
        for summary in delay_summaries:
            command += ["--delay-summary", summary]
        super().__init__(command, os.path.join(e2e.run_dir(), name + ".notifications.jsonl"))

    def notifications(self, summary=None):
        return [e for e in self.events("notify") if summary is None or e["summary"] == summary]

    def wait_for(self, summary, count=1, timeout=30):
        return e2e.wait_until(lambda: (lambda found: found if len(found) >= count else None)(
            self.notifications(summary)), timeout=timeout,
            message="%d notification(s) %r" % (count, summary[:40]))
