#!/usr/bin/env python3
"""The power-cut tool: what a run leaves on the disk when the power fails.

Records one real run of vantrel on a board with strace, works out every
crash state two models of the file system allow at every moment of the run
(ext4 data=ordered and strict POSIX, see README.md beside this file), puts
each of them on a copy of the board, checks what must hold after any crash,
runs the program again on it and checks that the rerun finishes the job.

Exit codes: 0 no violation found (or, with --expect-violations, at least one
found); 1 violations found (or, with --expect-violations, none); 2 the tool
itself failed; 77 strace cannot trace here (the test is then skipped).
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import traceback

BLOCK = 4096
STRACE = "/usr/bin/strace"

# The calls that change files, that move a descriptor's offset or that tell
# which process shares what with which.  Reads are traced raw: only their
# byte counts matter, for the offset.
TRACED = [
    "open", "openat", "creat", "close", "dup", "dup2", "dup3", "fcntl",
    "lseek", "read", "readv", "write", "pwrite64", "writev", "pwritev",
    "pwritev2", "ftruncate", "truncate", "rename", "renameat", "renameat2",
    "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir",
    "fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "chdir",
    "fchdir", "clone", "clone3", "fork", "vfork", "copy_file_range",
    "sendfile", "fallocate",
]
RAW = ["read", "readv"]


class ToolError(Exception):
    pass


# ---------------------------------------------------------------- the trace

def unhex(text):
    """A string strace -xx printed, without its quotes."""
    if "\\" not in text:
        return text.encode()
    return bytes.fromhex(text.replace("\\x", ""))


def split_args(text):
    """Top-level arguments of a call, split at commas outside quotes and
    brackets."""
    args, depth, quoted, start = [], 0, False, 0
    for i, ch in enumerate(text):
        if quoted:
            if ch == '"':
                quoted = False
        elif ch == '"':
            quoted = True
        elif ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        elif ch == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
    tail = text[start:].strip()
    if tail:
        args.append(tail)
    return args


# A descriptor of a file no longer named anywhere is shown with
# "(deleted)" behind it.
ANNOTATED = re.compile(r'^(-?\w+)<(.*)>(?:\(deleted\))?$')


def fd_of(arg):
    """(fd, annotated path) of an argument such as 5</dir/file>."""
    m = ANNOTATED.match(arg)
    if m:
        value = m.group(1)
        path = m.group(2)
        path = unhex(path).decode("utf-8", "surrogateescape") \
            if path.startswith("\\x") else path
        return (value if value == "AT_FDCWD" else int(value, 0)), path
    return (arg if arg == "AT_FDCWD" else int(arg, 0)), None


def string_of(arg):
    if arg == "NULL":
        return None
    if not (arg.startswith('"') and arg.endswith('"')):
        raise ToolError("not a whole string in the trace: " + arg[:80])
    return unhex(arg[1:-1])


def path_of(arg):
    return string_of(arg).decode("utf-8", "surrogateescape")


CALL = re.compile(r'^(\d+)\s+(.*)$')
RETURN = re.compile(r'\)\s+= ')


def calls_in(trace_text):
    """(tid, name, args, result) for each finished call, in the order the
    calls returned; an interrupted call is joined with its resumption.

    strace prints a call's return when it gets to it, so another thread's
    use of a descriptor can come out before the return of the open that
    made it: such an open (its return, the descriptor with its path, the
    same as the use names) is taken before the use.  So can the end of a
    close come out after an open on another thread that was given the
    same number again: the close is taken before the open."""
    pending = {}
    calls = []  # (tid, name, args, result, entry line, exit line)
    for index, line in enumerate(trace_text.splitlines()):
        m = CALL.match(line)
        if not m:
            continue
        tid, rest = int(m.group(1)), m.group(2)
        if rest.startswith("---") or rest.startswith("+++"):
            continue
        entry = index
        if rest.startswith("<..."):
            end = rest.index("resumed>") + len("resumed>")
            text, entry = pending.pop(tid, ("", index))
            rest = text + rest[end:]
        elif rest.endswith("<unfinished ...>"):
            pending[tid] = (rest[: -len("<unfinished ...>")].rstrip(), index)
            continue
        paren = rest.find("(")
        ends = list(RETURN.finditer(rest))
        if paren <= 0 or not ends:
            continue  # a call that never returned (the process was killed)
        name = rest[:paren]
        args = split_args(rest[paren + 1: ends[-1].start()])
        result = rest[ends[-1].end():]
        calls.append((tid, name, args, result, entry, index))
    # The calls that returned a descriptor, by the descriptor and its path.
    returning = {}
    # ...and the closes, by the descriptor's number.
    closing = {}
    for j, call in enumerate(calls):
        token = call[3].split(" ", 1)[0]
        if ANNOTATED.match(token):
            returning.setdefault(token, []).append(j)
        if call[1] == "close" and call[2]:
            closing.setdefault(call[2][0].split("<", 1)[0], []).append(j)
    taken = set()

    def printed_late(candidates, i, tid, exit_line):
        """The first of `candidates` printed after call i, made by another
        thread and begun before call i ended, taken out; None if none."""
        for j in candidates:
            other = calls[j]
            if (j > i and j not in taken and other[0] != tid and
                    other[4] < exit_line):
                taken.add(j)
                return other[:4]
        return None

    for i, call in enumerate(calls):
        if i in taken:
            continue
        tid, _, args, result, _, exit_line = call
        # A descriptor given again: the close of its number that another
        # thread began before (and strace printed the end of after) came
        # first.
        token = result.split(" ", 1)[0]
        if ANNOTATED.match(token):
            close = printed_late(closing.get(token.split("<", 1)[0], ()),
                                 i, tid, exit_line)
            if close:
                yield close
        # A descriptor used: the open that made it came first.
        for arg in args:
            if ANNOTATED.match(arg):
                opened = printed_late(returning.get(arg, ()), i, tid,
                                      exit_line)
                if opened:
                    yield opened
        yield call[:4]


def result_value(result):
    """(value, annotation) of a call's result; value None when it failed."""
    first = result.split(" ", 1)[0]
    if first.startswith("-1") or first == "?":
        return None, None
    m = ANNOTATED.match(first)
    if m:
        value, path = fd_of(first)
        return value, path
    try:
        return int(first, 0), None
    except ValueError:
        return None, None


# ------------------------------------------------- the run's operations

class Op:
    """One operation on the modelled file system.  kind is one of create,
    mkdir, write, trunc, rename, link, unlink, rmdir, fsync, syncall, sfr."""

    __slots__ = ("kind", "path", "path2", "ino", "off", "data", "size",
                 "where")

    def __init__(self, kind, **kw):
        self.kind = kind
        self.path = kw.get("path")
        self.path2 = kw.get("path2")
        self.ino = kw.get("ino")
        self.off = kw.get("off", 0)
        self.data = kw.get("data", b"")
        self.size = kw.get("size", 0)
        self.where = kw.get("where", "")

    def names(self):
        return [p for p in (self.path, self.path2) if p is not None]

    def describe(self):
        if self.kind == "write":
            return "write %d bytes at %d of %s" % (len(self.data), self.off,
                                                  self.where)
        if self.kind in ("fsync", "trunc", "sfr"):
            return "%s %s" % (self.kind, self.where)
        return " ".join([self.kind] + self.names())


class OpenFile:
    __slots__ = ("ino", "pos", "append", "path")

    def __init__(self, ino, append, path):
        self.ino, self.pos, self.append, self.path = ino, 0, append, path


class Recorder:
    """Turns the trace into operations on the paths below the watched
    roots, keeping the namespace as the run changed it."""

    def __init__(self, roots, initial, cwd):
        self.roots = [os.path.realpath(r) for r in roots]
        self.names = {}  # path -> inode number
        self.dirs = set()
        self.sizes = {}  # inode -> size, for appends
        self.next_ino = 1
        self.ops = []
        for path, content in initial.items():
            ino = self._new_ino()
            self.names[path] = ino
            if content is None:
                self.dirs.add(ino)
                self.sizes[ino] = 0
            else:
                self.sizes[ino] = len(content)
        self.initial_ino = dict(self.names)
        self.cwd0 = cwd
        self.fds = {}  # tid -> table object (dict fd -> OpenFile)
        self.fs = {}  # tid -> [cwd]
        self.parents = {}  # child tid -> (parent tid, flags)

    def _new_ino(self):
        self.next_ino += 1
        return self.next_ino - 1

    def watched(self, path):
        return path is not None and any(
            path == r or path.startswith(r + "/") for r in self.roots)

    def _tables(self, tid):
        if tid not in self.fds:
            parent, flags = self.parents.get(tid, (None, ""))
            if parent is not None and parent in self.fds:
                self.fds[tid] = self.fds[parent] if "CLONE_FILES" in flags \
                    else dict(self.fds[parent])
                self.fs[tid] = self.fs[parent] if "CLONE_FS" in flags \
                    else list(self.fs[parent])
            else:
                self.fds[tid] = {}
                self.fs[tid] = [self.cwd0]
        return self.fds[tid], self.fs[tid]

    def _resolve(self, tid, dirarg, patharg):
        path = path_of(patharg)
        if path.startswith("/"):
            return os.path.normpath(path)
        base = None
        if dirarg is not None:
            fd, annotated = fd_of(dirarg)
            if annotated is not None:
                base = annotated
            elif fd != "AT_FDCWD":
                table, _ = self._tables(tid)
                if fd in table:
                    base = table[fd].path
        if base is None:
            base = self._tables(tid)[1][0]
        return os.path.normpath(os.path.join(base, path))

    def _file(self, tid, arg):
        fd, annotated = fd_of(arg)
        table, _ = self._tables(tid)
        entry = table.get(fd)
        if entry is None and self.watched(annotated):
            raise ToolError("a descriptor the trace never opened: " + arg)
        return entry

    def emit(self, op):
        self.ops.append(op)

    # The namespace as the run changes it.
    def _create(self, path, directory=False):
        ino = self._new_ino()
        self.names[path] = ino
        self.sizes[ino] = 0
        if directory:
            self.dirs.add(ino)
        self.emit(Op("mkdir" if directory else "create", path=path, ino=ino))
        return ino

    def _rename(self, src, dst):
        if src not in self.names:
            raise ToolError("rename of an unknown file: " + src)
        if self.names[src] in self.dirs and any(
                p.startswith(src + "/") for p in self.names):
            raise ToolError("rename of a directory with files: " + src)
        ino = self.names.pop(src)
        self.names[dst] = ino
        self.emit(Op("rename", path=src, path2=dst, ino=ino))

    def take(self, tid, name, args, result):
        value, annotation = result_value(result)
        if value is None:
            return
        table, fs = self._tables(tid)
        if name in ("clone", "clone3", "fork", "vfork"):
            return
        if name in ("open", "openat", "creat"):
            if name == "open":
                dirarg, patharg, flags = None, args[0], args[1]
            elif name == "creat":
                dirarg, patharg, flags = None, args[0], \
                    "O_WRONLY|O_CREAT|O_TRUNC"
            else:
                dirarg, patharg, flags = args[0], args[1], args[2]
            path = annotation or self._resolve(tid, dirarg, patharg)
            if not self.watched(path):
                table.pop(value, None)
                return
            if path not in self.names:
                if "O_CREAT" not in flags:
                    raise ToolError("opened a file the model lacks: " + path)
                ino = self._create(path)
            else:
                ino = self.names[path]
                if "O_TRUNC" in flags and ino not in self.dirs and \
                        ("O_WRONLY" in flags or "O_RDWR" in flags):
                    self.sizes[ino] = 0
                    self.emit(Op("trunc", ino=ino, size=0, where=path))
            table[value] = OpenFile(ino, "O_APPEND" in flags, path)
            return
        if name == "close":
            table.pop(fd_of(args[0])[0], None)
            return
        if name in ("dup", "dup2", "dup3") or (
                name == "fcntl" and args[1].startswith("F_DUPFD")):
            entry = table.get(fd_of(args[0])[0])
            if entry is not None:
                table[value] = entry
            else:
                table.pop(value, None)
            return
        if name == "lseek":
            entry = self._file(tid, args[0])
            if entry is not None:
                entry.pos = value
            return
        if name in ("read", "readv"):
            entry = table.get(int(args[0], 0))
            if entry is not None:
                entry.pos += value
            return
        if name in ("write", "writev", "pwrite64", "pwritev", "pwritev2"):
            entry = self._file(tid, args[0])
            if entry is None:
                return
            if name in ("write", "pwrite64"):
                data = string_of(args[1])
            else:
                data = b"".join(
                    string_of(m) for m in
                    re.findall(r'iov_base=("[^"]*")', args[1]))
            if len(data) < value:
                raise ToolError("the trace cut a write short (-s)")
            data = data[:value]
            if name in ("pwrite64", "pwritev", "pwritev2"):
                off = int(args[-1] if name == "pwrite64" else args[3], 0)
            else:
                off = self.sizes[entry.ino] if entry.append else entry.pos
                entry.pos = off + value
            self.sizes[entry.ino] = max(self.sizes[entry.ino], off + value)
            self.emit(Op("write", ino=entry.ino, off=off, data=data,
                         where=entry.path))
            return
        if name in ("ftruncate", "truncate"):
            if name == "ftruncate":
                entry = self._file(tid, args[0])
                if entry is None:
                    return
                ino, where = entry.ino, entry.path
            else:
                where = self._resolve(tid, None, args[0])
                if not self.watched(where):
                    return
                ino = self.names[where]
            size = int(args[1], 0)
            self.sizes[ino] = size
            self.emit(Op("trunc", ino=ino, size=size, where=where))
            return
        if name in ("rename", "renameat", "renameat2", "link", "linkat"):
            if name in ("rename", "link"):
                src = self._resolve(tid, None, args[0])
                dst = self._resolve(tid, None, args[1])
            else:
                src = self._resolve(tid, args[0], args[1])
                dst = self._resolve(tid, args[2], args[3])
            if name == "renameat2" and "RENAME_EXCHANGE" in args[4]:
                raise ToolError("RENAME_EXCHANGE is not modelled")
            if not (self.watched(src) or self.watched(dst)):
                return
            if not (self.watched(src) and self.watched(dst)):
                raise ToolError("a name moved across the watched roots: " +
                                src + " -> " + dst)
            if name.startswith("rename"):
                self._rename(src, dst)
            else:
                self.names[dst] = self.names[src]
                self.emit(Op("link", path=src, path2=dst,
                             ino=self.names[src]))
            return
        if name in ("unlink", "unlinkat", "rmdir"):
            if name == "unlinkat":
                path = self._resolve(tid, args[0], args[1])
                directory = "AT_REMOVEDIR" in args[2]
            else:
                path = self._resolve(tid, None, args[0])
                directory = name == "rmdir"
            if not self.watched(path):
                return
            self.names.pop(path, None)
            self.emit(Op("rmdir" if directory else "unlink", path=path))
            return
        if name in ("mkdir", "mkdirat"):
            path = self._resolve(tid, args[0] if name == "mkdirat" else None,
                                 args[1] if name == "mkdirat" else args[0])
            if self.watched(path):
                self._create(path, directory=True)
            return
        if name in ("fsync", "fdatasync", "sync_file_range", "syncfs"):
            entry = self._file(tid, args[0])
            if name == "syncfs":
                self.emit(Op("syncall", where="syncfs"))
            elif entry is not None:
                self.emit(Op("sfr" if name == "sync_file_range" else "fsync",
                             ino=entry.ino, where=entry.path))
            return
        if name == "sync":
            self.emit(Op("syncall", where="sync"))
            return
        if name == "chdir":
            fs[0] = self._resolve(tid, None, args[0])
            return
        if name == "fchdir":
            entry = table.get(fd_of(args[0])[0])
            if entry is not None:
                fs[0] = entry.path
            return
        if name in ("copy_file_range", "sendfile", "fallocate"):
            target = args[2] if name == "copy_file_range" else args[0]
            if self._file(tid, target) is not None:
                raise ToolError(name + " on a board file is not modelled")


def record_ops(trace_text, roots, initial, cwd):
    calls = list(calls_in(trace_text))
    recorder = Recorder(roots, initial, cwd)
    for tid, name, args, result in calls:
        if name in ("clone", "clone3", "fork", "vfork"):
            child, _ = result_value(result)
            if child is not None:
                flags = "" if name in ("fork", "vfork") else " ".join(args)
                recorder.parents[child] = (tid, flags)
    # The first thread is the program.
    for tid, name, args, result in calls:
        recorder.take(tid, name, args, result)
    return recorder


# ------------------------------------------------------------ crash states

class Replay:
    """The run's state after each operation, in both models: the namespace,
    the content each file has (C) and what of it is on the disk for sure
    (D); in the POSIX model also which directory operations are durable."""

    def __init__(self, recorder, initial):
        self.ops = recorder.ops
        self.names = dict(recorder.initial_ino)
        self.dirs = set(ino for p, ino in self.names.items()
                        if initial[p] is None)
        self.content = {}
        for p, ino in self.names.items():
            if initial[p] is not None:
                self.content[ino] = bytes(initial[p])
        self.ext4_durable = dict(self.content)
        self.posix_durable = dict(self.content)
        # Files cut by ftruncate or O_TRUNC since their last fsync: in the
        # POSIX model the cut may be on the disk without the new bytes.
        self.posix_truncated = set()
        self.initial_names = dict(self.names)
        self.k = 0
        # When each directory operation is made durable by a directory
        # fsync (or a sync) that comes after it, in the POSIX model.
        self.durable_at = {}
        ino_of_path = dict(recorder.initial_ino)
        sync_points = {}  # dir path -> sorted op indices of its fsyncs
        all_syncs = []
        # Directory inodes never move (the tool refuses renamed directories
        # with files), so a directory's path at its fsync is its path.
        path_of_ino = {}
        for i, op in enumerate(self.ops):
            if op.kind in ("create", "mkdir"):
                path_of_ino[op.ino] = op.path
        for p, ino in ino_of_path.items():
            path_of_ino.setdefault(ino, p)
        for i, op in enumerate(self.ops):
            if op.kind == "fsync" and op.ino in recorder.dirs:
                sync_points.setdefault(path_of_ino.get(op.ino), []).append(i)
            elif op.kind == "syncall":
                all_syncs.append(i)
        self.dir_paths = {p for p, ino in ino_of_path.items()
                          if ino in recorder.dirs}
        self.dir_paths |= {op.path for op in self.ops if op.kind == "mkdir"}
        for i, op in enumerate(self.ops):
            if op.kind not in ("create", "mkdir", "rename", "link", "unlink",
                               "rmdir"):
                continue
            # A rename or link is durable with the directory of its new
            # name: the file is then reachable there whatever became of
            # the directory it came from.
            name = op.path2 if op.kind in ("rename", "link") else op.path
            parent = os.path.dirname(name)
            later = [j for j in sync_points.get(parent, []) if j > i]
            later += [j for j in all_syncs if j > i]
            self.durable_at[i] = min(later) if later else len(self.ops) + 1

    def apply(self):
        """Applies operation k and moves on."""
        op = self.ops[self.k]
        self.k += 1
        if op.kind == "create":
            self.names[op.path] = op.ino
            self.content[op.ino] = b""
            self.ext4_durable[op.ino] = b""
            self.posix_durable[op.ino] = b""
        elif op.kind == "mkdir":
            self.names[op.path] = op.ino
            self.dirs.add(op.ino)
        elif op.kind == "write":
            old = self.content[op.ino]
            if len(old) < op.off:
                old = old + b"\0" * (op.off - len(old))
            self.content[op.ino] = old[:op.off] + op.data + \
                old[op.off + len(op.data):]
        elif op.kind == "trunc":
            old = self.content[op.ino]
            self.content[op.ino] = old[:op.size] + b"\0" * max(
                0, op.size - len(old))
            d = self.ext4_durable[op.ino]
            self.ext4_durable[op.ino] = d[:op.size] + b"\0" * max(
                0, op.size - len(d))
            self.posix_truncated.add(op.ino)
        elif op.kind == "rename":
            self.names[op.path2] = self.names.pop(op.path)
        elif op.kind == "link":
            self.names[op.path2] = self.names[op.path]
        elif op.kind in ("unlink", "rmdir"):
            self.names.pop(op.path, None)
        elif op.kind == "fsync":
            if op.ino in self.content:
                self.ext4_durable[op.ino] = self.content[op.ino]
                self.posix_durable[op.ino] = self.content[op.ino]
                self.posix_truncated.discard(op.ino)
        elif op.kind == "syncall":
            self.ext4_durable.update(self.content)
            self.posix_durable.update(self.content)
            self.posix_truncated.clear()


def cut_options(durable, current):
    """What a file can hold after a crash: its durable bytes, the new bytes
    written back in whole blocks from the start (the rest as it was on the
    disk), or all of the new bytes."""
    if durable == current:
        return [current]
    common = 0
    limit = min(len(durable), len(current))
    while common < limit and durable[common] == current[common]:
        common += 1
    options = []
    for cut in range((common // BLOCK) * BLOCK, len(current), BLOCK):
        options.append(current[:cut] + durable[cut:])
    options.append(current)
    unique = []
    for o in options:
        if o not in unique:
            unique.append(o)
    return unique


def posix_options(durable, current, truncated):
    """Strict POSIX: as cut_options, and for a file cut since its last sync
    also any whole-block beginning of the new bytes alone (0 bytes
    included): the cut may be on the disk and the bytes after it not."""
    options = cut_options(durable, current)
    if durable == current or not truncated:
        return options
    for cut in range(0, len(current), BLOCK):
        options.insert(-1, current[:cut])
    unique = []
    for o in options:
        if o not in unique:
            unique.append(o)
    return unique


class CrashState:
    """A crash state: every path the run touched, with its bytes or None
    for a directory; a path missing from `files` is absent."""

    def __init__(self, model, point, label, files):
        self.model, self.point, self.label, self.files = model, point, \
            label, files
        digest = hashlib.sha256()
        for path in sorted(files):
            digest.update(path.encode("utf-8", "surrogateescape") + b"\0")
            digest.update(_content_digest(files[path]))
        self.key = digest.hexdigest()


# The digest of each content, by the object's identity: the states share
# their bytes objects, and the cache keeps each alive so that its id stays
# its own.
_DIGESTS = {}


def _content_digest(content):
    if content is None:
        return b"D"
    hit = _DIGESTS.get(id(content))
    if hit is None or hit[0] is not content:
        hit = (content, hashlib.sha256(content).digest())
        _DIGESTS[id(content)] = hit
    return hit[1]


def ext4_states(replay, touched, rng, randoms):
    """Metadata in the order of the run, up to the crash point; data not
    synced lost or cut at a block boundary, each file on its own."""
    states = []
    n = len(replay.ops)
    for point in range(n + 1):
        if point:
            replay.apply()
        names = {p: ino for p, ino in replay.names.items() if p in touched}
        pend = {}
        for path, ino in names.items():
            if ino in replay.dirs:
                continue
            opts = cut_options(replay.ext4_durable.get(ino, b""),
                               replay.content[ino])
            if len(opts) > 1:
                pend[ino] = opts
        states += _combinations(replay, "ext4", point, names, pend, rng,
                                randoms)
    return states


def _layout(replay, names, chosen):
    files = {}
    for path, ino in names.items():
        files[path] = None if ino in replay.dirs else chosen.get(
            ino, replay.content.get(ino, b""))
    return files


def _combinations(replay, model, point, names, pend, rng, randoms,
                  label_prefix=""):
    """The states of one crash point: `pend` holds, for each file with
    unsynced bytes, what it may hold (durable bytes first, all of them
    last)."""
    out = []
    kept = {ino: opts[-1] for ino, opts in pend.items()}
    lost = {ino: opts[0] for ino, opts in pend.items()}
    where = "after op %d (%s)" % (point, replay.ops[point - 1].describe()) \
        if point else "before the first op"
    out.append(CrashState(model, point, label_prefix + where +
                          ", unsynced data kept",
                          _layout(replay, names, kept)))
    if pend:
        out.append(CrashState(model, point, label_prefix + where +
                              ", unsynced data lost",
                              _layout(replay, names, lost)))
    paths = {ino: p for p, ino in names.items()}
    for ino, opts in (pend.items() if not label_prefix else []):
        for i, o in enumerate(opts[:-1]):
            for rest, how in ((kept, "others kept"), (lost, "others lost")):
                choice = dict(rest)
                choice[ino] = o
                out.append(CrashState(
                    model, point, "%s%s, %s holds %d of %d bytes (%s)" % (
                        label_prefix, where, paths.get(ino, "?"), len(o),
                        len(opts[-1]), how),
                    _layout(replay, names, choice)))
    for _ in range(randoms if len(pend) > 1 else 0):
        choice = {ino: rng.choice(opts) for ino, opts in pend.items()}
        out.append(CrashState(model, point, label_prefix + where +
                              ", a random mix of the unsynced data",
                              _layout(replay, names, choice)))
    return out


def kill_states(replay, touched, rng, randoms):
    """A killed process: everything the run did stays (the page cache
    survives), at every point of the run."""
    states = []
    for point in range(len(replay.ops) + 1):
        if point:
            replay.apply()
        names = {p: ino for p, ino in replay.names.items() if p in touched}
        states += _combinations(replay, "kill", point, names, {}, rng, 0)
    return states


def posix_states(replay, touched, rng, randoms):
    """Only what an fsync covers survives for sure: file data at the file's
    last fsync or fdatasync, a directory entry once its directory is synced
    after it.  Any other directory operation may be lost on its own, with
    the later ones on the same names."""
    states = []
    n = len(replay.ops)
    dir_ops = [i for i in range(n) if i in replay.durable_at]
    for point in range(n + 1):
        if point:
            replay.apply()
        pending_ops = [i for i in dir_ops
                       if i < point and replay.durable_at[i] >= point]
        # Ways to lose directory operations: none, all, or one with those
        # that depend on it.
        drops = [frozenset()]
        if pending_ops:
            drops.append(frozenset(pending_ops))
            for i in pending_ops:
                drops.append(frozenset(_dependents(replay.ops, i,
                                                   pending_ops)))
            for _ in range(randoms):
                seeds = [i for i in pending_ops if rng.random() < 0.5]
                lost = set()
                for s in seeds:
                    lost |= _dependents(replay.ops, s, pending_ops)
                drops.append(frozenset(lost))
        seen = set()
        for drop in drops:
            if drop in seen:
                continue
            seen.add(drop)
            names = _names_without(replay, point, drop)
            names = {p: ino for p, ino in names.items() if p in touched}
            pend = {}
            for path, ino in names.items():
                if ino in replay.dirs:
                    continue
                opts = posix_options(replay.posix_durable.get(ino, b""),
                                     replay.content[ino],
                                     ino in replay.posix_truncated)
                if len(opts) > 1:
                    pend[ino] = opts
            lost = [replay.ops[i].describe() for i in sorted(drop)]
            if len(lost) > 3:
                lost = lost[:3] + ["%d more" % (len(lost) - 3)]
            prefix = "" if not drop else "losing %s; " % ", ".join(lost)
            states += _combinations(replay, "posix", point, names, pend, rng,
                                    randoms if not drop else 0, prefix)
    return states


def _dependents(ops, i, pending):
    """Operation i and the pending ones after it that touch its names."""
    lost = {i}
    names = set(ops[i].names())
    for j in pending:
        if j > i and names & set(ops[j].names()):
            lost.add(j)
            names |= set(ops[j].names())
    return lost


def _names_without(replay, point, drop):
    """The namespace at `point` with the operations in `drop` undone."""
    if not drop:
        return dict(replay.names)
    names = dict(replay.initial_names)
    for i in range(point):
        if i in drop:
            continue
        op = replay.ops[i]
        if op.kind in ("create", "mkdir"):
            names[op.path] = op.ino
        elif op.kind == "rename":
            # A rename kept moves its file even where the operations that
            # made the old name are lost.
            names.pop(op.path, None)
            names[op.path2] = op.ino
        elif op.kind == "link":
            names[op.path2] = op.ino
        elif op.kind in ("unlink", "rmdir"):
            names.pop(op.path, None)
    # An entry whose directory is gone goes with it.
    dirs = {p for p, ino in names.items() if ino in replay.dirs}
    return {p: ino for p, ino in names.items()
            if os.path.dirname(p) not in replay.dir_paths or
            os.path.dirname(p) in dirs}


# ------------------------------------------------------------ the board

# Large files the run only reads (the downloads) are read once: a file of
# the same path, size and modification time is taken from here.
_LARGE = {}


def read_tree(root):
    """Every file and directory below root: path -> bytes, None for a
    directory."""
    tree = {}
    for base, dirnames, filenames in os.walk(root):
        for d in dirnames:
            tree[os.path.join(base, d)] = None
        for f in filenames:
            path = os.path.join(base, f)
            st = os.lstat(path)
            key = (path, st.st_size, st.st_mtime_ns)
            if key in _LARGE:
                tree[path] = _LARGE[key]
                continue
            with open(path, "rb") as handle:
                tree[path] = handle.read()
            if st.st_size > 65536:
                _LARGE[key] = tree[path]
    return tree


def stat_tree(root):
    """path -> (is a directory, size, modification time) below root."""
    tree = {}
    for base, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = os.path.join(base, name)
            st = os.lstat(path)
            tree[path] = (os.path.isdir(path), st.st_size, st.st_mtime_ns)
    return tree


def text_lines(content):
    if content is None:
        return []
    lines = content.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def is_listing(path):
    name = os.path.basename(path).upper()
    return name == "SFFILES.BBS" or re.match(r"^SFFILES\.\d+$", name)


def is_backup(path):
    return os.path.basename(path).upper() == "SFFILES.BAK"


def is_temp(path):
    return ".vantrel-" in os.path.basename(path) or \
        ".vantrel-" in path


def backup_of(listing, tree):
    d = os.path.dirname(listing)
    for path in tree:
        if os.path.dirname(path) == d and is_backup(path):
            return path
    return os.path.join(d, "SFFILES.BAK")


class Case:
    """One board and one set of options: the pristine board, the recorded
    run and the references."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.root = os.path.join(work, "board")
        self.out = os.path.join(work, "out")
        self.pristine = os.path.join(work, "pristine")
        os.makedirs(self.root)
        os.makedirs(self.out)
        made = subprocess.run([args.make_board, args.board, self.root],
                              capture_output=True, text=True)
        if made.returncode != 0:
            raise ToolError("make_board failed: " + made.stderr)
        self.env = dict(os.environ)
        for key in list(self.env):
            if key.startswith("VANTREL_"):
                del self.env[key]
        for line in made.stdout.splitlines():
            key, _, value = line.partition("=")
            self.env[key] = value
        self.env["ASAN_OPTIONS"] = "detect_leaks=0"
        self.config = os.path.join(self.root, "VANTREL.CFG")
        self.log = os.path.join(self.out, "run.log") if args.outputs else None
        self.html = os.path.join(self.out, "site") if args.outputs else None
        self.json = os.path.join(self.out, "board.json") if args.outputs \
            else None
        self.command = [args.vantrel]
        if args.outputs:
            self.command += ["--log", self.log, "--html", self.html,
                             "--json", self.json]
        self.command.append(self.config)
        if args.outputs:
            # Last night's log, so that the old content must be kept.
            with open(self.log, "wb") as handle:
                handle.write(b"vantrel run 1996-03-05 03:00:00 " +
                             self.config.encode() + b"\nexit code 0\n")
        shutil.copytree(self.work, self.pristine + ".tmp", symlinks=True)
        os.rename(self.pristine + ".tmp", self.pristine)
        self.original = self.tree()
        self.pristine_stats = {}
        for d in (self.root, self.out):
            self.pristine_stats.update(stat_tree(d))
        config_lines = self.original[self.config].split(b"\r\n")
        self.master_name = config_lines[6].strip().upper().decode() \
            if len(config_lines) > 6 else "ALLFILES.TXT"

    def tree(self):
        t = {self.root: None, self.out: None}
        t.update(read_tree(self.root))
        t.update(read_tree(self.out))
        return t

    def restore(self):
        """Puts the board and the outputs back as they were before the run:
        what is not in the copy goes, what differs from it is copied back."""
        now = {}
        for d in (self.root, self.out):
            now.update(stat_tree(d))
        for path in sorted(now, key=len, reverse=True):
            if path not in self.pristine_stats or \
                    now[path][0] != self.pristine_stats[path][0]:
                if now[path][0]:
                    shutil.rmtree(path, ignore_errors=True)
                elif os.path.lexists(path):
                    os.unlink(path)
        for path in sorted(self.pristine_stats, key=len):
            wanted = self.pristine_stats[path]
            if now.get(path) == wanted:
                continue
            source = os.path.join(self.pristine,
                                  os.path.relpath(path, self.work))
            if wanted[0]:
                os.makedirs(path, exist_ok=True)
            else:
                if os.path.lexists(path):
                    os.unlink(path)
                shutil.copy2(source, path)

    def run(self, traced_to=None):
        command = list(self.command)
        if traced_to:
            command = [STRACE, "-f", "-qq", "-y", "-xx", "-s", "67108864",
                       "-o", traced_to, "-e", "trace=" + ",".join(
                           "?" + c for c in TRACED),
                       "-e", "raw=" + ",".join(RAW), "-e", "signal=none"] + \
                command
        return subprocess.run(command, cwd=self.root, env=self.env,
                              capture_output=True, timeout=300)

    def comparable(self, tree, leave_out_backups=True):
        """The tree as two equal runs leave it: the archive by its names and
        content (zip stores the time), the log and, on request, the
        backups left out."""
        out = {}
        for path, content in tree.items():
            if path == self.log:
                continue
            if leave_out_backups and is_backup(path):
                continue
            if content is not None and path.upper().endswith(".ZIP") and \
                    os.path.basename(path).upper().startswith(
                        os.path.splitext(self.master_name)[0]):
                content = zip_content(content)
            out[path] = content
        return out


def zip_content(content):
    with tempfile.NamedTemporaryFile(suffix=".zip") as handle:
        handle.write(content)
        handle.flush()
        listed = subprocess.run(["unzip", "-Z1", handle.name],
                                capture_output=True)
        data = subprocess.run(["unzip", "-p", handle.name],
                              capture_output=True)
        return b"archive of " + listed.stdout + b"holding " + \
            hashlib.sha256(data.stdout).hexdigest().encode() + \
            (b" (broken)" if listed.returncode or data.returncode else b"")


# ------------------------------------------------------------ the checks

class Findings:
    def __init__(self, limit):
        self.by_kind = {}
        self.limit = limit

    def add(self, kind, state, detail):
        entries = self.by_kind.setdefault(kind, [])
        entries.append((state, detail))

    def count(self):
        return sum(len(v) for v in self.by_kind.values())

    def report(self, out, work):
        for kind, entries in sorted(self.by_kind.items()):
            out.write("  %s: %d crash state(s)\n" % (kind, len(entries)))
            for state, detail in entries[: self.limit]:
                out.write(("    %s\n      %s\n" % (
                    state.label, detail)).replace(work + "/", ""))


def check_state(case, state, once, findings, rel):
    view = dict(case.original)
    for path in state.touched:
        view.pop(path, None)
    view.update(state.files)
    bad = []

    def fail(kind, detail):
        findings.add(kind, state, detail)
        bad.append(kind)

    listings = [p for p in set(case.original) | set(once)
                if p.startswith(case.root + "/") and is_listing(p) and
                case.original.get(p) != once.get(p)]
    rewritten_in = {}
    for p in listings:
        rewritten_in.setdefault(os.path.dirname(p), []).append(p)
    for listing in sorted(listings):
        now = view.get(listing)
        if now not in (case.original.get(listing), once.get(listing)):
            fail("a listing neither old nor new",
                 "%s: %s bytes (old %s, new %s)" % (
                     rel(listing), _size(now),
                     _size(case.original.get(listing)),
                     _size(once.get(listing))))
        backup = backup_of(listing, once)
        shared = len(rewritten_in[os.path.dirname(listing)]) > 1
        if shared and once.get(backup) != case.original.get(listing):
            continue  # a later listing's backup takes this one's place
        held = set(text_lines(now)) | set(text_lines(view.get(backup)))
        old = text_lines(case.original.get(listing))
        missing = [line for line in old if line not in held]
        if missing:
            fail("old lines in neither the listing nor SFFILES.BAK",
                 "%s: %d of %d old lines lost, first %r" % (
                     rel(listing), len(missing), len(old), missing[0][:60]))
    master_dirs = {os.path.dirname(p) for p in once
                   if os.path.basename(p).upper() == case.master_name}
    for listing in listings:
        if os.path.dirname(listing) not in master_dirs:
            continue
        for line in text_lines(view.get(listing)):
            name = line.split(b" ", 1)[0].decode("latin-1").upper()
            stem = os.path.splitext(case.master_name)[0]
            if not (name == case.master_name or
                    name in (stem + ".ZIP", stem + ".ARJ")):
                continue
            path = None
            for p in set(view) | set(once):
                if os.path.dirname(p) == os.path.dirname(listing) and \
                        os.path.basename(p).upper() == name:
                    path = p
            if path is None:
                continue
            if view.get(path) not in (case.original.get(path), once.get(path)):
                fail("an entry names an incomplete file",
                     "%s names %s, %s bytes (new %s)" % (
                         rel(listing), rel(path), _size(view.get(path)),
                         _size(once.get(path))))
    outputs = []
    for p in set(case.original) | set(once) | set(view):
        if is_temp(p):
            continue
        base = os.path.basename(p).upper()
        if case.html and p.startswith(case.html + "/") or p == case.json:
            outputs.append(p)
        elif p.startswith(case.root + "/") and base.startswith(
                os.path.splitext(case.master_name)[0]) and \
                base.endswith((".ZIP", ".ARJ")):
            outputs.append(p)
    for p in sorted(outputs):
        if view.get(p) not in (case.original.get(p), once.get(p)):
            fail("a page, the JSON document or the archive neither old nor "
                 "new", "%s: %s bytes (old %s, new %s)" % (
                     rel(p), _size(view.get(p)), _size(case.original.get(p)),
                     _size(once.get(p))))
    if case.log:
        old, new, now = case.original[case.log], once[case.log], \
            view.get(case.log)
        if now is None or not now.startswith(old) or not new.startswith(now):
            fail("the log not its old content and a beginning of the new "
                 "record", "%s bytes (old %d, new %d)" % (
                     _size(now), len(old), len(new)))
    return bad


def _size(content):
    return "absent" if content is None else str(len(content))


def materialise(case, state):
    """Puts the crash state on the copy of the board: every touched path as
    the state says, everything else as it was before the run."""
    case.restore()
    for path in sorted(state.touched, key=len, reverse=True):
        if path in state.files:
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.unlink(path)
    for path in sorted(state.files, key=len):
        content = state.files[path]
        if content is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as handle:
                handle.write(content)


def check_rerun(case, state, once_cmp, twice_cmp, findings, rel):
    crashed_log = state.files.get(case.log) if case.log else None
    result = case.run()
    if result.returncode != 0:
        findings.add("a rerun that did not end with exit code 0", state,
                     "exit code %d: %s" % (
                         result.returncode,
                         result.stderr.decode("utf-8", "replace")[-300:]))
        return
    after = case.tree()
    now = case.comparable(after)
    if now != once_cmp and now != twice_cmp:
        nearest = once_cmp if _distance(now, once_cmp) <= _distance(
            now, twice_cmp) else twice_cmp
        which = "one run" if nearest is once_cmp else "two runs"
        differ = sorted(p for p in set(now) | set(nearest)
                        if now.get(p) != nearest.get(p))
        findings.add("a rerun that leaves neither one run's nor two runs' "
                     "board", state, "nearest %s; differs in %s" % (
                         which, ", ".join(rel(p) for p in differ[:6])))
    if case.log:
        log = after.get(case.log, b"")
        record = log[len(crashed_log or b""):]
        # A log cut mid-line gets a line end first: the record begins on a
        # line of its own.
        if crashed_log and not crashed_log.endswith(b"\n") and \
                record.startswith(b"\n"):
            record = record[1:]
        if crashed_log is not None and not log.startswith(crashed_log) or \
                not record.startswith(b"vantrel run ") or \
                not record.endswith(b"\nexit code 0\n") or \
                record.count(b"vantrel run ") != 1:
            findings.add("a log that does not keep the crashed run's part "
                         "and end with the rerun's record", state,
                         "%d bytes after the crash, %d after the rerun" % (
                             len(crashed_log or b""), len(log)))


def _distance(a, b):
    return sum(1 for p in set(a) | set(b) if a.get(p) != b.get(p))


# ------------------------------------------------------------ main

def strace_works():
    if not os.access(STRACE, os.X_OK):
        return "strace is not installed (scripts/install-missing.sh)"
    probe = subprocess.run([STRACE, "-qq", "-o", "/dev/null", "/bin/true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return "strace cannot trace here: " + probe.stderr.strip()
    return None


def explore(args):
    work = tempfile.mkdtemp(prefix="vantrel-powercut-")
    try:
        return explore_in(args, work)
    finally:
        if args.keep:
            print("work directory kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def explore_in(args, work):
    case = Case(args, work)

    def rel(path):
        return os.path.relpath(path, work)

    trace_path = os.path.join(work, "trace")
    first = case.run(traced_to=trace_path)
    if first.returncode != 0:
        raise ToolError("the recorded run ended with exit code %d: %s" % (
            first.returncode, first.stderr.decode("utf-8", "replace")))
    once = case.tree()
    second = case.run()
    if second.returncode != 0:
        raise ToolError("the second run ended with exit code %d" %
                        second.returncode)
    twice = case.tree()
    once_cmp, twice_cmp = case.comparable(once), case.comparable(twice)
    with open(trace_path, encoding="ascii", errors="replace") as handle:
        trace_text = handle.read()
    if not args.keep:
        os.unlink(trace_path)
    recorder = record_ops(trace_text, [case.root, case.out], case.original,
                          case.root)
    ops = recorder.ops
    syncs = sum(1 for op in ops if op.kind == "fsync")
    touched = set()
    for op in ops:
        touched.update(op.names())
        if op.kind in ("write", "trunc", "fsync"):
            touched.update(p for p, ino in recorder.initial_ino.items()
                           if ino == op.ino)
    print("%s%s: %d operations recorded (%d fsync/fdatasync, %d "
          "sync_file_range), %d paths touched" % (
              os.path.basename(args.board),
              " --log --html --json" if args.outputs else "", len(ops), syncs,
              sum(1 for op in ops if op.kind == "sfr"), len(touched)))
    rng = random.Random(args.seed)
    total_found = 0
    for model in args.models:
        replay = Replay(recorder, case.original)
        generate = {"ext4": ext4_states, "posix": posix_states,
                    "kill": kill_states}[model]
        candidates = generate(replay, touched, rng, args.randoms)
        unique = {}
        for s in candidates:
            unique.setdefault(s.key, s)
        states = list(unique.values())
        sampled = len(states) > args.max_states
        if sampled:
            states = rng.sample(states, args.max_states)
            states.sort(key=lambda s: s.point)
        findings = Findings(args.show)
        for state in states:
            state.touched = touched
            check_state(case, state, once, findings, rel)
            materialise(case, state)
            check_rerun(case, state, once_cmp, twice_cmp, findings, rel)
        print("  model %s: %d distinct crash states at %d points%s, %d "
              "violation(s)" % (model, len(unique), len(ops) + 1,
                                (", %d checked (sampled)" % len(states))
                                if sampled else ", all checked",
                                findings.count()))
        findings.report(sys.stdout, work)
        total_found += findings.count()
    return total_found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vantrel", required=True, help="the binary")
    parser.add_argument("--make-board", required=True,
                        help="the fixture builder (build/tests/make_board)")
    parser.add_argument("--board", default=os.path.join(
        here, "boards", "master-last.txt"), help="a board description")
    parser.add_argument("--outputs", action="store_true",
                        help="run with --log --html --json")
    parser.add_argument("--model", choices=["ext4", "posix", "both", "kill"],
                        default="both", help="both (the default) is ext4 and "
                        "posix; kill is a killed run, for comparison")
    parser.add_argument("--max-states", type=int, default=400,
                        help="crash states checked per model at most; more "
                        "are sampled down to this (default 400)")
    parser.add_argument("--randoms", type=int, default=2,
                        help="random mixes of the unsynced data per crash "
                        "point (default 2)")
    parser.add_argument("--seed", type=int, default=24)
    parser.add_argument("--show", type=int, default=3,
                        help="crash states shown per kind of violation")
    parser.add_argument("--expect-violations", action="store_true",
                        help="succeed only when violations are found")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work directory and the trace")
    args = parser.parse_args()
    # The house's longer variants: VANTREL_FAULT_SCALE=N checks N times as
    # many states, with N times as many random mixes.
    scale = max(1, int(os.environ.get("VANTREL_FAULT_SCALE", "1") or 1))
    args.max_states *= scale
    args.randoms *= scale
    args.vantrel = os.path.abspath(args.vantrel)
    args.make_board = os.path.abspath(args.make_board)
    args.board = os.path.abspath(args.board)
    args.models = ["ext4", "posix"] if args.model == "both" else [args.model]
    why = strace_works()
    if why:
        print("skipped:", why)
        return 77
    try:
        found = explore(args)
    except ToolError as error:
        print("powercut:", error, file=sys.stderr)
        return 2
    except (OSError, subprocess.SubprocessError):
        # A fault of the tool or of the machine, never a finding.
        traceback.print_exc()
        return 2
    if args.expect_violations:
        print("violations expected: %s" % ("found" if found else
                                           "NONE FOUND"))
        return 0 if found else 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
