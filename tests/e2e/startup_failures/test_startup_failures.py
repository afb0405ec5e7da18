"""Start-up failures end the program with their message on standard error and exit code 101."""

import os
import shutil

import tarnwell_e2e as e2e

PANIC_EXIT = 101
CONTEXT_LINE = "the generated application context panicked during its creation\n"


def program(case):
    return os.environ["TARNWELL_PROGRAM_" + case.upper()]


class StartupFailureTest(e2e.TestCase):
    def run_to_end(self, binary, name, command_prefix=()):
        app = e2e.App(list(command_prefix) + [binary], name=name)
        self._apps.append(app)
        code = app.wait(timeout=60)
        return code, app.stderr()

    def assert_no_window(self):
        self.assertEqual(e2e.find_windows("^Tarnwell$", visible=False), [])

    def test_a_window_address_that_does_not_parse_stops_the_context_build(self):
        code, stderr = self.run_to_end(program("bad_window_url"), "bad_window_url")
        self.assertEqual(code, PANIC_EXIT, stderr)
        self.assertIn("thread 'tarnwell-ctx' panicked: called `Result::unwrap()` on an `Err` value: ",
                      stderr)
        self.assertTrue(stderr.endswith(CONTEXT_LINE), stderr)
        self.assert_no_window()

    def test_a_version_that_is_not_semantic_stops_the_context_build(self):
        code, stderr = self.run_to_end(program("bad_version"), "bad_version")
        self.assertEqual(code, PANIC_EXIT, stderr)
        self.assertIn("called `Result::unwrap()` on an `Err` value: ", stderr)
        self.assertTrue(stderr.endswith(CONTEXT_LINE), stderr)
        self.assert_no_window()

    def test_an_insecure_update_endpoint_fails_the_build(self):
        code, stderr = self.run_to_end(program("insecure_endpoint"), "insecure_endpoint")
        self.assertEqual(code, PANIC_EXIT, stderr)
        self.assertIn("error while building Tarnwell: ", stderr)
        self.assertIn("The configured updater endpoint must use a secure protocol like `https`.",
                      stderr)
        self.assert_no_window()

    def test_an_updater_section_without_its_key_fails_the_build(self):
        code, stderr = self.run_to_end(program("missing_pubkey"), "missing_pubkey")
        self.assertEqual(code, PANIC_EXIT, stderr)
        self.assertIn("error while building Tarnwell: ", stderr)
        self.assertIn("pubkey", stderr)
        self.assert_no_window()

    def test_no_thread_for_the_context_stops_the_program(self):
        # A user of its own, allowed two tasks: the process and the helper thread that the
        # JavaScript engine starts while the libraries load, so the context thread is refused.
        prefix = [shutil.which("setpriv"), "--reuid=54321", "--regid=54321", "--clear-groups",
                  shutil.which("prlimit"), "--nproc=2"]
        code, stderr = self.run_to_end(self.reachable_copy(e2e.app_binary()), "no_thread", prefix)
        self.assertEqual(code, PANIC_EXIT, stderr)
        self.assertIn("unable to create thread with 8MiB stack: ", stderr)
        self.assert_no_window()


if __name__ == "__main__":
    e2e.main()
