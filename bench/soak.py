#!/usr/bin/env python3
"""A long soak of the repository engine through the real pelto-cli.

Runs random operations (edit, create, delete and rename working files; add,
reset, revert, commit, commit --amend) with a fixed seed on a generated
working copy, keeps a model of what the working copy, the staged snapshot and
every committed version must hold, and after every step checks the program
against it: the working files on disk, `status --porcelain`, `verify`,
`show --all` of the newest version and `cat` of stored files. Prints the
operations done and the mismatches found; exits with 1 on a mismatch.

    bench/soak.py [--cli build/pelto-cli] [--ops 2000] [--seed 1]

Only the standard library is used. Not run by CI: 2,000 operations take
minutes.
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ZERO_DIGEST = "0" * 64
FOLDERS = ["", "src", "src\\lib", "docs", "assets"]
STEMS = "abcdefghijklmnop"
WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima "
         "mike november oscar papa quebec romeo sierra tango uniform victor").split()
NEW_FILE_STATUSES = ("lsNew", "lsAdded")


class Mismatch(Exception):
    """The program disagrees with the model."""


class Refused(Exception):
    """The model expects the program to refuse the operation."""


def digest(data):
    return hashlib.sha256(data).hexdigest() if data else ZERO_DIGEST


def host(name):
    return name.replace("\\", "/")


def under(name, folder):
    return name.startswith(folder + "\\")


class Rec:
    """A record of the staged snapshot: a staged file ('file'), a staged
    deletion ('del'), or one side of a staged rename ('rnew' holds the
    content and names the old side in `other`; 'rold' names the new side)."""

    def __init__(self, kind, content=None, other=None, change="modified"):
        self.kind = kind
        self.content = content
        self.other = other
        self.change = change  # 'added' or 'modified': how the commit numbers it

    def __repr__(self):
        return "Rec(%s, %r, %r)" % (self.kind, self.other, (self.content or b"")[:20])


class Model:
    """What the working copy, the staged snapshot, the pending renames and
    every committed version must hold. Names are stored names ('\\')."""

    def __init__(self):
        self.work = {}  # name -> bytes
        self.versions = []  # per version: name -> bytes, or None for a deleted record
        self.index = {}  # name -> Rec
        self.pending = []  # [old, new] in Rename.txt order

    def base(self):
        return self.versions[-1] if self.versions else None

    def pending_by_new(self, name):
        return next((p for p in self.pending if p[1] == name), None)

    def pending_by_old(self, name):
        return next((p for p in self.pending if p[0] == name), None)

    # ---- the scan ---------------------------------------------------------------

    def scan_effects(self):
        """A scan moves a change staged before its file was renamed to the new
        name (and saves the staged snapshot)."""
        staged_rename_names = set()
        for name, rec in self.index.items():
            if rec.kind == "rnew":
                staged_rename_names.update((name, rec.other))
        for old, new in self.pending:
            if new not in self.work:
                raise Mismatch("model: the pending rename's file %s is gone" % new)
            if old in staged_rename_names or new in staged_rename_names:
                continue
            if old in self.index:
                if new in self.index:
                    raise Mismatch("model: staged %s would be renamed onto staged %s" % (old, new))
                self.index[new] = self.index.pop(old)

    def rows(self):
        """The rows of `status --porcelain`: (list, status, name, other)."""
        self.scan_effects()
        base = self.base()
        rows = []
        renamed_staged = {}
        for name in sorted(self.index):
            rec = self.index[name]
            if rec.kind == "rnew":
                rows.append(("staged", "lsRenamedNew", name, rec.other))
                rows.append(("staged", "lsRenamedOld", rec.other, name))
                renamed_staged[name] = renamed_staged[rec.other] = name
        for old, new in self.pending:
            sn, so = new in renamed_staged, old in renamed_staged
            if sn and so:
                if self.work[new] != self.index[new].content:
                    rows.append(("unstaged", "lsRenamedModified", new, None))
            elif not sn and not so:
                rows.append(("unstaged", "lsRenamedNew", new, old))
                rows.append(("unstaged", "lsRenamedOld", old, new))
            else:
                raise Mismatch("model: half of the rename %s -> %s is staged" % (old, new))

        seen = set()
        for f in sorted(self.work):
            s = self.index.get(f)
            w = self.work[f]
            if s is not None and s.kind in ("file", "del"):
                if s.kind == "del":
                    rows.append(("staged", "lsMissing", f, None))
                    seen.add(f)
                elif base is None:
                    if w != s.content:
                        rows += [("staged", "lsAdded", f, None), ("unstaged", "lsAdded", f, None)]
                    else:
                        rows.append(("staged", "lsNew", f, None))
                elif f in base:
                    if w != s.content:
                        rows += [("staged", "lsModifiedAfterStaging", f, None),
                                 ("unstaged", "lsModifiedAfterStaging", f, None)]
                    else:
                        rows.append(("staged", "lsModified", f, None))
                else:
                    rows.append(("staged", "lsAdded", f, None))
                    if w != s.content:
                        rows.append(("unstaged", "lsAdded", f, None))
                continue
            if self.pending_by_new(f):
                continue
            if base is not None and f in base:
                seen.add(f)
                if base[f] is None or w != base[f]:
                    rows.append(("unstaged", "lsModified", f, None))
            else:
                rows.append(("unstaged", "lsNew", f, None))

        if base is not None:
            for r in sorted(base):
                if r in seen or base[r] is None:
                    continue
                s = self.index.get(r)
                if s is not None and s.kind != "del":
                    continue
                if self.pending_by_new(r):
                    continue
                if s is None and self.pending_by_old(r):
                    continue
                rows.append(("staged", "lsDeleted", r, None) if s is not None
                            else ("unstaged", "lsMissing", r, None))
        return rows

    @staticmethod
    def display_order(rows):
        """The unstaged rows as the verbs take them: changes before new files,
        then by name (bytes), keeping the scan's order otherwise."""
        ordered = sorted(rows, key=lambda r: r[2].encode())
        return sorted(ordered, key=lambda r: r[1] in NEW_FILE_STATUSES)

    @staticmethod
    def select(rows, names):
        chosen = []
        for name in names:
            hits = [r for r in rows if r[2].upper() == name.upper()]
            if not hits:
                hits = [r for r in rows if r[2].upper().startswith(name.upper() + "\\")]
            if not hits:
                raise Refused("'%s' has no row" % name)
            chosen += [r for r in hits if r not in chosen]
        return [r for r in rows if r in chosen]

    # ---- staging ----------------------------------------------------------------

    def stage_plain(self, name, kind, filled):
        """Stages a file (`kind` 'added' or 'modified') or a deletion ('del'):
        a record already filled in this run, or one side of a staged rename,
        keeps what it holds."""
        rec = self.index.get(name)
        if rec is not None and (name in filled or rec.kind in ("rnew", "rold")):
            return
        if kind == "del":
            if rec is None:
                self.index[name] = Rec("del", change="none")
            else:
                rec.kind, rec.content = "del", None
        else:
            self.index[name] = Rec("file", self.work[name], change=kind)
        filled.add(name)

    def add(self, names):
        unstaged = self.display_order([r for r in self.rows() if r[0] == "unstaged"])
        chosen = unstaged if names is None else self.select(unstaged, names)
        filled = set()
        done = set()
        for row in chosen:
            _, status, f, other = row
            if row in done:
                continue
            if status in ("lsAdded", "lsModifiedAfterStaging"):
                self.index[f].content = self.work[f]
            elif status == "lsRenamedModified":
                self.index[f].content = self.work[f]
            elif status == "lsMissing":
                self.stage_plain(f, "del", filled)
            elif status in ("lsRenamedNew", "lsRenamedOld"):
                new, old = (f, other) if status == "lsRenamedNew" else (other, f)
                done.add(("unstaged", "lsRenamedOld", old, new))
                done.add(("unstaged", "lsRenamedNew", new, old))
                if new in self.index and new in filled:
                    raise Mismatch("model: %s staged twice in one run" % new)
                self.index[new] = Rec("rnew", self.work[new], old, "renamed")
                filled.add(new)
                existing = self.index.get(old)
                if existing is None or existing.kind != "rold":
                    if existing is not None:
                        raise Mismatch("model: the rename of %s would stage %s twice" % (new, old))
                    self.index[old] = Rec("rold", None, new, "renamed")
                    filled.add(old)
            else:  # lsNew, lsModified
                self.stage_plain(f, "added" if status == "lsNew" else "modified", filled)

    def reset(self, names):
        rows = self.rows()
        staged = sorted([r for r in rows if r[0] == "staged"], key=lambda r: r[2].encode())
        unstaged = [r for r in rows if r[0] == "unstaged"]
        chosen = staged if names is None else self.select(staged, names)
        base = self.base()
        done = set()
        for row in chosen:
            _, status, f, other = row
            if row in done:
                continue
            if status in ("lsRenamedNew", "lsRenamedOld"):
                new, old = (f, other) if status == "lsRenamedNew" else (other, f)
                done.add(("staged", "lsRenamedOld", old, new))
                done.add(("staged", "lsRenamedNew", new, old))
                del self.index[new]
                del self.index[old]
                continue
            u = next((r for r in sorted(unstaged, key=lambda r: r[2].encode())
                      if r[2] == f), None)
            if u is not None and u[1] not in NEW_FILE_STATUSES and (base is None or f not in base):
                raise Refused("'%s' is not in the latest commit" % f)
            self.index.pop(f, None)

    def revert(self, names):
        unstaged = self.display_order([r for r in self.rows() if r[0] == "unstaged"])
        chosen = self.select(unstaged, names)
        base = self.base()
        done = set()
        for row in chosen:
            _, status, f, other = row
            if row in done or status == "lsNew":
                continue
            if status in ("lsRenamedNew", "lsRenamedOld"):
                new, old = (f, other) if status == "lsRenamedNew" else (other, f)
                done.add(("unstaged", "lsRenamedOld", old, new))
                done.add(("unstaged", "lsRenamedNew", new, old))
                self.work[old] = self.work.pop(new)
                moved = self.index.get(new)
                if moved is not None and moved.kind in ("file", "del"):
                    self.index[old] = self.index.pop(new)
                self.pending.remove(self.pending_by_new(new))
                continue
            if status in ("lsModified", "lsMissing"):
                content = base[f]
            else:  # the companions of staged changes and lsRenamedModified
                content = self.index[f].content
            if content is None:
                self.work.pop(f, None)  # the committed version holds no such file
            else:
                self.work[f] = content

    # ---- commits -----------------------------------------------------------------

    def commit(self):
        self.scan_effects()
        if not self.index:
            raise Refused("No files for commit.")
        base = self.base()
        for name, rec in self.index.items():
            if base is not None and rec.kind == "file" and rec.change == "modified" \
                    and name not in base and not self.pending_by_new(name):
                raise Mismatch("model: the commit would find the index corrupted at %s" % name)
        version = dict(base or {})
        self.apply_index(version)
        self.versions.append(version)

    def apply_index(self, version):
        for name, rec in self.index.items():
            version[name] = rec.content if rec.kind in ("file", "rnew") else None
            if rec.kind == "rnew":
                self.pending.remove(self.pending_by_new(name))
        self.index = {}

    def amend(self, rows):
        """`rows`: the unstaged rows of `status --amend` that are named. The
        newest version takes what is staged, then those rows' changes."""
        self.scan_effects()
        version = dict(self.versions[-1])
        self.apply_index(version)
        done = set()
        for row in rows:
            _, status, f, other = row
            if row in done:
                continue
            if status in ("lsRenamedNew", "lsRenamedOld"):
                new, old = (f, other) if status == "lsRenamedNew" else (other, f)
                done.add(("unstaged", "lsRenamedOld", old, new))
                done.add(("unstaged", "lsRenamedNew", new, old))
                version[new] = self.work[new]
                version[old] = None
                self.pending.remove(self.pending_by_new(new))
            elif status == "lsMissing":
                version[f] = None
            else:
                version[f] = self.work[f]
        self.versions[-1] = version

    # ---- renames -----------------------------------------------------------------

    def record_rename(self, old, new):
        item = self.pending_by_old(old)
        if item is None:
            self.pending.append([old, new])
        elif item[0] == new:
            self.pending.remove(item)
        else:
            item[1] = new

    def current_name(self, committed):
        item = self.pending_by_old(committed)
        return item[1] if item else committed


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.scratch = tempfile.mkdtemp(prefix="pelto-soak-")
        self.root = os.path.join(self.scratch, "wc")
        os.makedirs(self.root)
        home = os.path.join(self.scratch, "home")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config",
                        XDG_STATE_HOME=home + "/state", PELTO_SETTINGS_DIR=home + "/settings",
                        TZ="UTC")
        self.model = Model()
        self.ops = 0
        self.calls = 0
        self.mismatches = 0
        self.log = []
        self.counts = {}

    # ---- the program ---------------------------------------------------------------

    def cli(self, *args, ok=True):
        self.calls += 1
        r = subprocess.run([self.args.cli, "-C", self.root] + list(args), env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if ok is True and r.returncode != 0:
            raise Mismatch("pelto-cli %s failed (%d): %s" % (" ".join(args), r.returncode,
                                                            r.stderr.decode(errors="replace")))
        if ok is False and r.returncode == 0:
            raise Mismatch("pelto-cli %s succeeded, the model expected a refusal"
                           % " ".join(args))
        return r

    def run_verb(self, predict, *args):
        """Runs a verb whose effect `predict` applies to the model; a refusal
        the model foresees must be a refusal of the program too, with the
        model left as it was."""
        snapshot = self.snapshot()
        try:
            predict()
        except Refused:
            self.restore(snapshot)
            self.cli(*args, ok=False)
            return False
        self.cli(*args)
        return True

    def snapshot(self):
        m = self.model
        return ({k: v for k, v in m.work.items()}, [dict(v) for v in m.versions],
                {k: Rec(r.kind, r.content, r.other, r.change) for k, r in m.index.items()},
                [list(p) for p in m.pending])

    def restore(self, snap):
        m = self.model
        m.work, m.versions, m.index, m.pending = snap

    # ---- contents ------------------------------------------------------------------

    def text(self):
        n = self.rng.choice([0, 1, 3, 8, 20, 40, 200])
        return self.join([self.line() for _ in range(n)])

    def line(self):
        return " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(0, 6)))

    @staticmethod
    def join(lines):
        return "".join(l + "\n" for l in lines).encode()

    def binary(self):
        n = self.rng.choice([0, 1, 17, 255, 256, 300, 1500, 5000])
        if self.rng.random() < 0.5:
            return bytes(self.rng.getrandbits(8) for _ in range(n))
        return (b"\0\r\n\x7fpelto" * (n // 9 + 1))[:n]

    def new_content(self, name):
        return self.text() if name.endswith(".txt") else self.binary()

    @staticmethod
    def plain_text(data):
        try:
            text = data.decode()
        except UnicodeDecodeError:
            return False
        return "\r" not in text and (not text or text.endswith("\n"))

    def edited(self, name, old):
        # Text keeps LF line ends and a final LF: the line comparer does not
        # count a change of line ends alone as a change of a text file.
        if not (name.endswith(".txt") and self.plain_text(old)):
            if old and self.rng.random() < 0.6:
                data = bytearray(old)
                i = self.rng.randrange(len(data))
                data[i] = (data[i] + 1) % 256
                return bytes(data)
            return self.binary()
        lines = old.decode().split("\n")[:-1]
        for _ in range(self.rng.randint(1, 3)):
            what = self.rng.random()
            if lines and what < 0.4:
                lines[self.rng.randrange(len(lines))] = self.line() + " edited"
            elif lines and what < 0.6:
                del lines[self.rng.randrange(len(lines))]
            else:
                lines.insert(self.rng.randint(0, len(lines)), self.line() + " inserted")
        return self.join(lines)

    def write(self, name, data):
        path = os.path.join(self.root, host(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        self.model.work[name] = data

    # ---- operations ------------------------------------------------------------------

    def any_name(self):
        folder = self.rng.choice(FOLDERS)
        stem = self.rng.choice(STEMS) + (".txt" if self.rng.random() < 0.7 else ".bin")
        return folder + "\\" + stem if folder else stem

    def pending_targets(self):
        return {new for _, new in self.model.pending}

    def op_edit(self):
        names = sorted(self.model.work)
        if not names:
            return self.op_create()
        f = self.rng.choice(names)
        self.write(f, self.edited(f, self.model.work[f]))
        return "edit %s" % f

    def op_create(self):
        for _ in range(20):
            f = self.any_name()
            if f not in self.model.work and not os.path.isdir(os.path.join(self.root, host(f))):
                self.write(f, self.new_content(f))
                return "create %s (%d bytes)" % (f, len(self.model.work[f]))
        return "create: no free name"

    def op_delete(self):
        names = sorted(set(self.model.work) - self.pending_targets())
        if not names:
            return "delete: nothing to delete"
        f = self.rng.choice(names)
        os.remove(os.path.join(self.root, host(f)))
        del self.model.work[f]
        return "delete %s" % f

    def pick_names(self, rows, most=3):
        # Names that stand for one row, or for the two rows of a rename pair.
        by_name = {}
        for r in rows:
            by_name.setdefault(r[2], []).append(r)
        names = [n for n, rs in by_name.items() if len(rs) == 1]
        if not names:
            return []
        return self.rng.sample(sorted(names), self.rng.randint(1, min(most, len(names))))

    def op_add(self):
        unstaged = [r for r in self.model.rows() if r[0] == "unstaged"]
        if self.rng.random() < 0.25 or not unstaged:
            self.run_verb(lambda: self.model.add(None), "add", "-A")
            return "add -A"
        names = self.pick_names(unstaged)
        self.run_verb(lambda: self.model.add(names), "add", *[host(n) for n in names])
        return "add %s" % " ".join(names)

    def op_reset(self):
        staged = [r for r in self.model.rows() if r[0] == "staged"]
        if self.rng.random() < 0.2 or not staged:
            ok = self.run_verb(lambda: self.model.reset(None), "reset", "-A")
            return "reset -A" + ("" if ok else " (refused)")
        names = self.pick_names(staged, 2)
        ok = self.run_verb(lambda: self.model.reset(names), "reset", *[host(n) for n in names])
        return "reset %s%s" % (" ".join(names), "" if ok else " (refused)")

    def op_revert(self):
        rows = [r for r in self.model.rows() if r[0] == "unstaged"]
        # A pending rename goes back only where its old name is free.
        blocked = {n for r in rows if r[1] in ("lsRenamedNew", "lsRenamedOld")
                   and (r[2] if r[1] == "lsRenamedOld" else r[3]) in self.model.work
                   for n in (r[2], r[3])}
        names = [n for n in self.pick_names(rows, 2) if n not in blocked]
        if not names:
            return "revert: nothing to revert"
        self.run_verb(lambda: self.model.revert(names), "revert", "--yes",
                      *[host(n) for n in names])
        return "revert %s" % " ".join(names)

    def op_commit(self):
        n = len(self.model.versions) + 1
        ok = self.run_verb(self.model.commit, "commit", "-m", "commit %d" % n)
        return "commit" + ("" if ok else " (nothing staged)")

    def op_amend(self):
        if not self.model.versions:
            return self.op_commit()
        self.model.scan_effects()
        out = self.cli("status", "--amend", "--porcelain").stdout.decode()
        rows = [tuple((l.split("\t") + [None])[:4]) for l in out.splitlines()]
        unstaged = [r for r in rows if r[0] == "unstaged"]
        names = self.pick_names(unstaged, 2) if unstaged and self.rng.random() < 0.7 else []
        chosen = Model.select(Model.display_order(unstaged), names) if names else []
        self.run_verb(lambda: self.model.amend(chosen), "commit", "--amend", "-m",
                      "amended %d" % len(self.model.versions), *[host(n) for n in names])
        return "amend %s" % " ".join(names)

    def op_rename(self):
        m = self.model
        base = m.base()
        if base is None:
            return self.op_create()
        if self.rng.random() < 0.2:
            return self.rename_folder()
        committed = [n for n in sorted(base) if base[n] is not None
                     and m.current_name(n) in m.work]
        if not committed:
            return "mv: nothing committed"
        old = self.rng.choice(committed)
        current = m.current_name(old)
        if current != old and old not in m.work and self.rng.random() < 0.3:
            new = old  # back where it was committed
        else:
            new = self.any_name()
            if new in m.work or os.path.isdir(os.path.join(self.root, host(new))):
                return "mv: %s is taken" % new
        if self.taken(current, old):
            self.cli("mv", host(old), host(new), ok=False)
            return "mv %s %s (refused: another file was renamed to that name)" % (old, new)
        if self.rename_staged(old):
            self.cli("mv", host(old), host(new), ok=False)
            return "mv %s %s (refused: its rename is staged)" % (old, new)
        if self.vacated(new, old):
            self.cli("mv", host(old), host(new), ok=False)
            return "mv %s %s (refused: the name is vacated by a pending rename)" % (old, new)
        self.cli("mv", host(old), host(new))
        if new != current:
            m.work[new] = m.work.pop(current)
            m.record_rename(old, new)
        return "mv %s %s" % (old, new)

    def taken(self, current, committed):
        """Whether the working file at `current` is another file renamed there."""
        item = self.model.pending_by_new(current)
        return item is not None and item[0] != committed

    def rename_staged(self, committed):
        rec = self.model.index.get(committed)
        return rec is not None and rec.kind == "rold"

    def vacated(self, name, committed):
        """Whether `name` is the old name of another file's pending rename: it
        cannot take a new file before that rename is committed."""
        item = self.model.pending_by_old(name)
        return item is not None and item[0] != committed

    def rename_folder(self):
        m = self.model
        folders = sorted({os.path.relpath(d, self.root).replace("/", "\\")
                          for d, _, _ in os.walk(self.root)} - {".", ".Pelto", ".Pelto\\Objects"})
        folders = [f for f in folders if not f.startswith(".Pelto")]
        if not folders:
            return "mv: no folder"
        old = self.rng.choice(folders)
        new = self.rng.choice(["lib", "docs", "moved", "src\\moved", "assets\\old", "z"])
        if under(new, old) or new == old or os.path.exists(os.path.join(self.root, host(new))):
            return "mv: folder %s to %s not possible" % (old, new)
        base = m.base()
        moves = [(r, new + m.current_name(r)[len(old):]) for r in sorted(base)
                 if base[r] is not None and under(m.current_name(r), old)
                 and m.current_name(r) in m.work and not self.taken(m.current_name(r), r)]
        if any(self.vacated(target, r) or self.rename_staged(r) for r, target in moves):
            self.cli("mv", host(old), host(new), ok=False)
            return "mv %s %s (folder; refused: a name is vacated by a pending rename)" % (old, new)
        self.cli("mv", host(old), host(new))
        for name in [n for n in m.work if under(n, old)]:
            m.work[new + name[len(old):]] = m.work.pop(name)
        for r, target in moves:
            m.record_rename(r, target)
        return "mv %s %s (folder)" % (old, new)

    # ---- checks ----------------------------------------------------------------------

    def check(self, deep=False):
        m = self.model
        on_disk = {}
        for d, dirs, files in os.walk(self.root):
            if os.path.relpath(d, self.root).split(os.sep)[0] == ".Pelto":
                continue
            for f in files:
                rel = os.path.relpath(os.path.join(d, f), self.root).replace(os.sep, "\\")
                with open(os.path.join(d, f), "rb") as h:
                    on_disk[rel] = h.read()
        if on_disk != m.work:
            diff = sorted(set(on_disk.items()) ^ set(m.work.items()))
            raise Mismatch("working copy differs: %s" % [n for n, _ in diff][:6])

        want = sorted((r[0], r[1], r[2], r[3]) for r in m.rows())
        out = self.cli("status", "--porcelain").stdout.decode()
        got = sorted(tuple((l.split("\t") + [None])[:4]) for l in out.splitlines())
        if got != want:
            raise Mismatch("status differs:\n  program only: %s\n  model only:   %s"
                           % ([r for r in got if r not in want], [r for r in want if r not in got]))

        r = self.cli("verify", ok=None)
        if r.returncode != 0:
            raise Mismatch("verify found problems:\n" + r.stdout.decode())

        if m.versions:
            versions = range(1, len(m.versions) + 1) if deep else [len(m.versions)]
            for v in versions:
                self.check_version(v, cat_all=deep and v > len(m.versions) - 5)
            for _ in range(self.args.cats):
                v = self.rng.randint(1, len(m.versions))
                names = sorted(m.versions[v - 1])
                if names:
                    self.check_cat(v, self.rng.choice(names))

    def check_version(self, v, cat_all=False):
        want = self.model.versions[v - 1]
        out = self.cli("show", "--all", str(v)).stdout.decode()
        got = {}
        for line in out.splitlines():
            fields = line.split("  ")
            # The records follow the version's header; their names are
            # shown with '/'.
            if len(fields) < 5 or len(fields[0]) != 64:
                continue
            name = fields[4].replace("/", "\\")
            deleted = line.endswith("(deleted)") or "(renamed to " in line
            got[name] = (fields[0], deleted)
        expected = {n: (digest(c) if c is not None else ZERO_DIGEST, c is None)
                    for n, c in want.items()}
        if got != expected:
            raise Mismatch("version %d differs: %s" % (v, sorted(
                n for n in set(got) | set(expected) if got.get(n) != expected.get(n))))
        if cat_all:
            for name in sorted(want):
                self.check_cat(v, name)

    def check_cat(self, v, name):
        content = self.model.versions[v - 1][name]
        r = self.cli("cat", str(v), host(name), ok=content is not None)
        if content is not None and r.stdout != content:
            raise Mismatch("cat %d %s gives %d bytes, not the %d committed" % (
                v, name, len(r.stdout), len(content)))

    # ---- the run ---------------------------------------------------------------------

    OPS = [("edit", 20), ("create", 10), ("delete", 6), ("add", 18), ("reset", 6),
           ("revert", 6), ("commit", 12), ("amend", 5), ("rename", 7)]

    def run(self):
        names = [n for n, _ in self.OPS]
        weights = [w for _, w in self.OPS]
        # Verbs that read a repository refuse a folder without one.
        self.cli("init")
        for _ in range(8):
            self.op_create()
        start = time.monotonic()
        while self.ops < self.args.ops:
            kind = self.rng.choices(names, weights)[0]
            self.ops += 1
            self.counts[kind] = self.counts.get(kind, 0) + 1
            try:
                what = getattr(self, "op_" + kind)()
                self.log.append("%d: %s" % (self.ops, what))
                self.check(deep=self.ops == self.args.ops)
            except Mismatch as e:
                self.mismatches += 1
                self.report_mismatch(e)
                break
            if self.args.progress and self.ops % 100 == 0:
                print("  %d operations, %d versions, %.0f s" % (
                    self.ops, len(self.model.versions), time.monotonic() - start), flush=True)
        elapsed = time.monotonic() - start
        print("operations done: %d" % self.ops)
        print("by kind: %s" % ", ".join("%s %d" % (k, self.counts.get(k, 0)) for k in names))
        print("versions committed: %d, working files: %d, pelto-cli runs: %d"
              % (len(self.model.versions), len(self.model.work), self.calls))
        print("mismatches found: %d" % self.mismatches)
        print("seconds: %.1f" % elapsed)
        if self.mismatches or self.args.keep:
            print("working copy kept in %s" % self.scratch)
        else:
            shutil.rmtree(self.scratch)
        return 1 if self.mismatches else 0

    def report_mismatch(self, e):
        print("MISMATCH after operation %d (seed %d): %s" % (self.ops, self.args.seed, e))
        print("last operations:")
        for line in self.log[-12:]:
            print("  " + line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--cli", default=os.environ.get(
        "PELTO_CLI", os.path.join(here, "..", "build", "pelto-cli")), help="the pelto-cli to run")
    p.add_argument("--ops", type=int, default=2000, help="operations to run (default 2000)")
    p.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    p.add_argument("--cats", type=int, default=2,
                   help="stored files read back with cat after each step (default 2)")
    p.add_argument("--progress", action="store_true", help="a line every 100 operations")
    p.add_argument("--keep", action="store_true", help="keep the working copy at the end")
    args = p.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit("soak: no pelto-cli at %s (build first, or give --cli)" % args.cli)
    sys.exit(Soak(args).run())


if __name__ == "__main__":
    main()
