#!/usr/bin/env python3
"""The power-cut tool's own parts: the reading of strace's output, the
offsets of writes, and the crash states each model allows on small
recorded runs written out by hand."""

import os
import random
import sys
import unittest

# The tool is imported from the source tree, which stays clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import powercut  # noqa: E402


def hexed(text):
    return "".join("\\x%02x" % b for b in text.encode())


def q(text):
    return '"%s"' % hexed(text)


def fd(n, path):
    return "%d<%s>" % (n, hexed(path))


ROOT = "/b"


def record(lines, initial=None):
    tree = {ROOT: None}
    tree.update(initial or {})
    return powercut.record_ops("\n".join(lines) + "\n", [ROOT], tree, ROOT), \
        tree


def states(lines, model, initial=None):
    recorder, tree = record(lines, initial)
    replay = powercut.Replay(recorder, tree)
    touched = set()
    for op in recorder.ops:
        touched.update(op.names())
        if op.kind in ("write", "trunc", "fsync"):
            touched.update(p for p, ino in recorder.initial_ino.items()
                           if ino == op.ino)
    generate = {"ext4": powercut.ext4_states,
                "posix": powercut.posix_states}[model]
    return generate(replay, touched, random.Random(1), 2)


# A replacement as the file layer makes it: the new file beside the old
# one, its data, an optional sync, the rename, an optional directory sync.
def replacement(sync_data, sync_dir):
    lines = [
        '1 openat(AT_FDCWD<%s>, %s, O_RDONLY|O_DIRECTORY) = %s' % (
            hexed(ROOT), q(ROOT), fd(3, ROOT)),
        '1 openat(%s, %s, O_RDWR|O_CREAT|O_EXCL, 0666) = %s' % (
            fd(3, ROOT), q(".L.tmp"), fd(4, ROOT + "/.L.tmp")),
        '1 write(%s, %s, 5) = 5' % (fd(4, ROOT + "/.L.tmp"), q("new\r\n")),
    ]
    if sync_data:
        lines.append('1 fdatasync(%s) = 0' % fd(4, ROOT + "/.L.tmp"))
    lines += [
        '1 close(%s) = 0' % fd(4, ROOT + "/.L.tmp"),
        '1 renameat(%s, %s, %s, %s) = 0' % (fd(3, ROOT), q(".L.tmp"),
                                            fd(3, ROOT), q("L")),
    ]
    if sync_dir:
        lines.append('1 fsync(%s) = 0' % fd(3, ROOT))
    return lines


OLD = {ROOT + "/L": b"old\r\n"}


class TraceTest(unittest.TestCase):
    def test_interrupted_calls_are_joined_whatever_the_padding(self):
        calls = list(powercut.calls_in("\n".join([
            '7 openat(%s, %s, O_WRONLY|O_CREAT, 0666 <unfinished ...>' % (
                fd(3, ROOT), q("F")),
            '8 read(0x5, 0x7f, 0x10000 <unfinished ...>',
            '7 <... openat resumed>)             = %s' % fd(9, ROOT + "/F"),
            '8 <... read resumed>)  = 0x85',
            '7 +++ exited with 0 +++',
        ])))
        self.assertEqual([(7, "openat"), (8, "read")],
                         [(c[0], c[1]) for c in calls])
        self.assertEqual((9, ROOT + "/F"), powercut.result_value(calls[0][3]))
        self.assertEqual(q("F"), calls[0][2][1])
        self.assertEqual((0x85, None), powercut.result_value(calls[1][3]))

    def test_an_open_comes_before_another_threads_use_printed_first(self):
        f = fd(9, ROOT + "/F")
        calls = list(powercut.calls_in("\n".join([
            '8 close(%s) = 0' % fd(9, ROOT + "/OLD"),
            '7 openat(%s, %s, O_WRONLY|O_CREAT, 0666 <unfinished ...>' % (
                fd(3, ROOT), q("F")),
            # Printed before the open's return, though made after it.
            '8 write(%s, %s, 1) = 1' % (f, q("Z")),
            '7 <... openat resumed>) = %s' % f,
            '8 fdatasync(%s) = 0' % f,
        ])))
        self.assertEqual([(8, "close"), (7, "openat"), (8, "write"),
                          (8, "fdatasync")],
                         [(c[0], c[1]) for c in calls])

    def test_a_close_comes_before_an_open_given_its_number_again(self):
        old, new = fd(15, ROOT + "/OLD"), fd(15, ROOT + "/D")
        calls = list(powercut.calls_in("\n".join([
            '7 close(%s <unfinished ...>' % old,
            # The number is given again before the close's end is printed.
            '8 openat(AT_FDCWD<%s>, %s, O_RDONLY|O_DIRECTORY) = %s' % (
                hexed(ROOT), q("D"), new),
            '7 <... close resumed>) = 0',
            '8 fsync(%s) = 0' % new,
        ])))
        self.assertEqual([(7, "close"), (8, "openat"), (8, "fsync")],
                         [(c[0], c[1]) for c in calls])

    def test_writes_land_where_the_offset_says(self):
        f = fd(4, ROOT + "/F")
        recorder, _ = record([
            '1 openat(AT_FDCWD<%s>, %s, O_RDWR|O_CREAT, 0600) = %s' % (
                hexed(ROOT), q("F"), f),
            '1 write(%s, %s, 6) = 6' % (f, q("abcdef")),
            # A header rewritten at the start, as zip does.
            '1 lseek(%s, 0, SEEK_SET) = 0' % f,
            '1 write(%s, %s, 2) = 2' % (f, q("XY")),
            '1 read(0x4, 0x7f, 0x10) = 0x2',
            # A thread shares the descriptors; its write follows the read.
            '1 clone3({flags=CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_THREAD}, 88)'
            ' = 2',
            '2 write(%s, %s, 1) = 1' % (f, q("Z")),
            '1 openat(%s, %s, O_WRONLY|O_APPEND) = %s' % (
                fd(3, ROOT), q("F"), fd(5, ROOT + "/F")),
            '1 write(%s, %s, 3) = 3' % (fd(5, ROOT + "/F"), q("end")),
            # A write cut short writes only what it says it wrote.
            '1 write(%s, %s, 3) = 1' % (fd(5, ROOT + "/F"), q("!!!")),
        ])
        writes = [(op.off, op.data) for op in recorder.ops
                  if op.kind == "write"]
        self.assertEqual([(0, b"abcdef"), (0, b"XY"), (4, b"Z"),
                          (6, b"end"), (9, b"!")], writes)

    def test_a_descriptor_the_trace_never_opened_stops_the_tool(self):
        with self.assertRaises(powercut.ToolError):
            record(['1 write(%s, %s, 1) = 1' % (fd(9, ROOT + "/F"), q("x"))],
                   {ROOT + "/F": b""})


class OptionsTest(unittest.TestCase):
    def test_what_a_file_can_hold_after_a_crash(self):
        block = powercut.BLOCK
        new = bytes(range(256)) * (2 * block // 256) + b"tail"
        cases = [
            # (what, durable, current, truncated, ext4 sizes, posix sizes)
            ("synced", b"same", b"same", False, [4], [4]),
            ("appended to a log", b"old\n", b"old\nnew\n", False, [4, 8],
             [4, 8]),
            ("cut to 0 and rewritten", b"", new, True,
             [0, block, 2 * block, len(new)],
             [0, block, 2 * block, len(new)]),
            ("a backup rewritten over its old bytes", b"x" * 10, new, True,
             [10, block, 2 * block, len(new)],
             [0, 10, block, 2 * block, len(new)]),
        ]
        for what, durable, current, truncated, ext4, posix in cases:
            with self.subTest(what):
                got = powercut.cut_options(durable, current)
                self.assertEqual(ext4, [len(o) for o in got])
                self.assertEqual(current, got[-1])
                for o in got:
                    # Never bytes that were never written.
                    self.assertTrue(current.startswith(o[:block * (
                        len(o) // block)]) or o == durable)
                got = powercut.posix_options(durable, current, truncated)
                self.assertEqual(posix, sorted(len(o) for o in got))


class ModelTest(unittest.TestCase):
    def contents(self, model, lines, path):
        return {s.files.get(path) for s in states(lines, model, OLD)}

    def test_a_rename_without_a_data_sync_can_leave_an_empty_file(self):
        for model in ("ext4", "posix"):
            with self.subTest(model):
                self.assertIn(b"", self.contents(
                    model, replacement(False, True), ROOT + "/L"))

    def test_a_rename_after_a_data_sync_leaves_old_or_new(self):
        self.assertEqual({b"old\r\n", b"new\r\n"}, self.contents(
            "ext4", replacement(True, False), ROOT + "/L"))
        self.assertEqual({b"old\r\n", b"new\r\n"}, self.contents(
            "posix", replacement(True, True), ROOT + "/L"))

    def test_posix_renames_are_durable_only_once_their_directory_is(self):
        def renamed_but_gone(lines):
            # After the directory sync, the old file can no longer return.
            found = states(lines, "posix", OLD)
            end = max(s.point for s in found)
            return [s for s in found if s.point == end and
                    s.files.get(ROOT + "/L") == b"old\r\n"]
        self.assertTrue(renamed_but_gone(replacement(True, False)))
        self.assertFalse(renamed_but_gone(replacement(True, True)))

    def test_posix_loses_an_operation_with_those_that_depend_on_it(self):
        lines = [
            '1 openat(%s, %s, O_WRONLY|O_CREAT, 0666) = %s' % (
                fd(3, ROOT), q("BAK"), fd(4, ROOT + "/BAK")),
            '1 write(%s, %s, 5) = 5' % (fd(4, ROOT + "/BAK"), q("old\r\n")),
            '1 fdatasync(%s) = 0' % fd(4, ROOT + "/BAK"),
        ] + replacement(True, True)[:-1]
        # Without a sync of the directory between them, the new backup can
        # vanish while the rename after it is kept.
        self.assertTrue([s for s in states(lines, "posix", OLD)
                         if ROOT + "/BAK" not in s.files and
                         s.files.get(ROOT + "/L") == b"new\r\n"])
        # The ext4 journal keeps them in order.
        self.assertFalse([s for s in states(lines, "ext4", OLD)
                          if ROOT + "/BAK" not in s.files and
                          s.files.get(ROOT + "/L") == b"new\r\n"])
        # A rename never outlives the creation of the file it moves.
        for s in states(lines, "posix", OLD):
            self.assertFalse(ROOT + "/L" in s.files and
                             s.files[ROOT + "/L"] not in (b"old\r\n",
                                                          b"new\r\n", b""))

    def test_a_file_moved_into_a_synced_directory_stays_there(self):
        # The archiver's way: a work directory never synced, the archive
        # made there, synced, moved out, the board's directory synced.
        work = ROOT + "/W"
        lines = [
            '1 mkdir(%s, 0700) = 0' % q(work),
            '1 openat(AT_FDCWD<%s>, %s, O_RDWR|O_CREAT|O_EXCL, 0600) = %s' % (
                hexed(ROOT), q(work + "/A"), fd(4, work + "/A")),
            '1 write(%s, %s, 3) = 3' % (fd(4, work + "/A"), q("zip")),
            '1 fsync(%s) = 0' % fd(4, work + "/A"),
            '1 rename(%s, %s) = 0' % (q(work + "/A"), q(ROOT + "/Z")),
            '1 rmdir(%s) = 0' % q(work),
            '1 openat(AT_FDCWD<%s>, %s, O_RDONLY|O_DIRECTORY) = %s' % (
                hexed(ROOT), q(ROOT), fd(3, ROOT)),
            '1 fsync(%s) = 0' % fd(3, ROOT),
        ]
        found = states(lines, "posix")
        end = max(s.point for s in found)
        self.assertEqual({b"zip"}, {s.files.get(ROOT + "/Z")
                                    for s in found if s.point == end})
        # Before the directory's sync the move may be lost, with the file.
        self.assertIn(None, {s.files.get(ROOT + "/Z", None)
                             for s in found if s.point == end - 1})


if __name__ == "__main__":
    unittest.main()
