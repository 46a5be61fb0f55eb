#!/usr/bin/env python3
# Writes the recipe (see tests/fixtures/ntfs/README.md) of the benchmark volume:
# a folder tree of about FILES files (default 100000) the way a used disk holds
# them: folders a few levels deep, a photo folder of 10,000 pictures, mostly
# small files with a few of several MiB, long, short and Chinese names (no
# blanks: recipe lines are split at them). After
# `mirror HOSTDIR` a quarter of the files are deleted: single files spread over
# the tree and a few whole folders. Deterministic for a given seed.
#   bench-tree.py HOSTDIR [FILES] [SEED] > bench.recipe
import random
import sys

host = sys.argv[1]
total = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)

tops = ["Documents", "Pictures", "Music", "Projects", "Downloads", "Program_Files", "Users", "Backup",
        "工作资料", "Games", "Mail", "Temp"]
words = ["report", "Invoice", "photo", "summary", "draft", "notes", "budget", "scan", "letter", "data",
         "Meeting-Minutes", "old", "final", "copy_of", "readme", "setup", "archive", "项目", "报告", "照片",
         "会议记录", "合同", "backup", "log", "config", "Untitled", "track", "chapter", "src", "test"]
extensions = ["txt", "docx", "xlsx", "pdf", "jpg", "png", "mp3", "zip", "cpp", "h", "log", "ini", "dll", "exe",
              "tar.gz", "html", "json", "dat"]


def size():
    r = rng.random()
    if r < 0.60:
        return rng.randint(0, 2048)
    if r < 0.88:
        return rng.randint(2049, 16 << 10)
    if r < 0.98:
        return rng.randint(16 << 10, 128 << 10)
    if r < 0.999:
        return rng.randint(128 << 10, 1 << 20)
    return rng.randint(1 << 20, 6 << 20)


def name(used):
    while True:
        r = rng.random()
        if r < 0.25:
            stem = "%s%04d" % (rng.choice(["IMG", "DSC", "FILE", "DOC"]), rng.randint(0, 9999))
        elif r < 0.85:
            stem = "%s-%d" % (rng.choice(words), rng.randint(1, 999))
        else:
            stem = "%s_%s_%d" % (rng.choice(words), rng.choice(words), rng.randint(1, 99999))
        n = stem + "." + rng.choice(extensions)
        if n.lower() not in used:
            used.add(n.lower())
            return n


folders = []  # (path, used names)
lines = []


def folder(path):
    lines.append("dir " + path)
    folders.append((path, set()))
    return len(folders) - 1


def grow(path, depth):
    index = folder(path)
    if depth >= 6:
        return
    children = rng.choice([0, 0, 1, 2, 3, 5, 8]) if depth > 1 else rng.randint(4, 9)
    for i in range(children):
        child = "%s_%d" % (rng.choice(words), i) if rng.random() < 0.7 else "dir%03d" % i
        grow(path + "/" + child, depth + 1)
    return index


for t in tops:
    grow(t, 1)
camera = folder("Pictures/Camera")

files = []  # (path, folder index)
seed = 1000
for i in range(min(10000, total // 10)):
    n = "DSC%05d.JPG" % i
    folders[camera][1].add(n.lower())
    files.append(("Pictures/Camera/" + n, camera))
# Folders hold files unevenly: a few hold many.
weights = [rng.paretovariate(1.2) for _ in folders]
weights[camera] = 0
for index in rng.choices(range(len(folders)), weights=weights, k=total - len(files)):
    path, used = folders[index]
    files.append((path + "/" + name(used), index))
for path, _ in files:
    seed += 1
    s = size()
    lines.append("file %s %d random %d" % (path, s, seed) if s else "create " + path)
lines.append("mirror " + host)

# Whole folders deleted (deepest first, files before their folder), then
# single files until a quarter of them are gone.
deleted = set()
goal = total // 4
parents = {p.rsplit("/", 1)[0] for p, _ in folders if "/" in p}
leaves = [i for i, (p, _) in enumerate(folders) if i != camera and p not in parents]
for index in rng.sample(leaves, 40):
    for path, owner in files:
        if owner == index:
            lines.append("delete " + path)
            deleted.add(path)
    lines.append("delete " + folders[index][0])
order = list(range(len(files)))
rng.shuffle(order)
for i in order:
    if len(deleted) >= goal:
        break
    path = files[i][0]
    if path not in deleted:
        lines.append("delete " + path)
        deleted.add(path)
sys.stdout.write("\n".join(lines) + "\n")
