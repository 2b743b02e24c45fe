#!/usr/bin/env python3
"""Writes a source-like project tree for the native benchmarks.

make_tree.py ROOT [--files N] [--folders N] [--seed S]

About N files in about N folders: text files in several languages, a few binary and Latin-1
files, a .gitignore that leaves out a large dependency folder (node_modules, a fifth of the
files) and a build output folder. The same seed gives the same tree. The word NEEDLE_WORD
below appears in about one text file in fifty.
"""
import argparse
import os
import random

NEEDLE_WORD = "resolveWorkspaceConfig"
KEYWORDS = ["function", "const", "let", "return", "if", "else", "for", "while", "class", "import",
            "export", "def", "fn", "pub", "struct", "impl", "async", "await", "type", "interface"]
IDENTS = ["value", "result", "items", "config", "parser", "buffer", "index", "count", "name", "path",
          "handler", "request", "response", "options", "context", "state", "render", "update", "load",
          "save", "token", "stream", "reader", "writer", "cache", "entry", "node", "tree", "walk"]
EXTENSIONS = ["ts", "tsx", "js", "py", "rs", "go", "c", "cpp", "java", "rb", "md", "json", "txt", "yml",
              "html", "css"]


def source_text(rnd, lines):
    out = []
    for _ in range(lines):
        indent = "  " * rnd.randrange(4)
        kw = rnd.choice(KEYWORDS)
        a, b = rnd.choice(IDENTS), rnd.choice(IDENTS)
        out.append(f"{indent}{kw} {a}{b.capitalize()}({rnd.choice(IDENTS)}, {rnd.randrange(1000)}) {{ // {b} {a}")
    return "\n".join(out) + "\n"


def write_file(rnd, path, needle_rate):
    kind = rnd.random()
    if kind < 0.02:  # binary: image-like bytes with NULs
        data = bytes([0x89, 0x50, 0x4E, 0x47, 0, 0]) + rnd.randbytes(rnd.randrange(500, 6000))
    elif kind < 0.04:  # Latin-1 text
        data = (source_text(rnd, rnd.randrange(5, 60)) + "# caf\xe9 se\xf1al\n").encode("latin-1")
    else:
        text = source_text(rnd, rnd.randrange(5, 80))
        if rnd.random() < needle_rate:
            at = rnd.randrange(len(text))
            text = text[:at] + f" {NEEDLE_WORD}() " + text[at:]
        data = text.encode()
    with open(path, "wb") as f:
        f.write(data)


def fill(rnd, root, files, folders, needle_rate, max_depth):
    """Spreads `files` over `folders` folders below root, nested up to max_depth levels."""
    dirs = [root]
    depth = {root: 0}
    while len(dirs) < folders:
        parent = rnd.choice(dirs)
        if depth[parent] >= max_depth:
            continue
        d = os.path.join(parent, f"{rnd.choice(IDENTS)}_{len(dirs)}")
        os.mkdir(d)
        dirs.append(d)
        depth[d] = depth[parent] + 1
    for i in range(files):
        d = dirs[i % len(dirs)] if i < len(dirs) else rnd.choice(dirs)
        write_file(rnd, os.path.join(d, f"{rnd.choice(IDENTS)}_{i}.{rnd.choice(EXTENSIONS)}"), needle_rate)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--files", type=int, default=100_000)
    ap.add_argument("--folders", type=int, default=10_000)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    os.makedirs(args.root, exist_ok=True)
    with open(os.path.join(args.root, ".gitignore"), "w") as f:
        f.write("node_modules/\n/dist/\n*.log\n")
    deps = args.files // 5
    for name, files, folders in (("src", args.files - deps - deps // 10, args.folders * 3 // 4),
                                 ("node_modules", deps, args.folders // 5),
                                 ("dist", deps // 10, args.folders // 20)):
        top = os.path.join(args.root, name)
        os.mkdir(top)
        fill(rnd, top, files, folders, 0.02, 6)


if __name__ == "__main__":
    main()
