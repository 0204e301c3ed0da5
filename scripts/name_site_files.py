"""Names every file of a built site but its page by its content, and writes site.json, which
maps each file's own name to its content name for the page: intro.wasm.gz becomes
intro.3f2a9c01d4e5.wasm.gz. A new build's files never take an old one's names, so a browser
that keeps files of an earlier build in its cache never mixes them with the new ones; only the
page (index.html) and site.json keep their names, and the page asks for site.json past every
cache.

Usage: python3 scripts/name_site_files.py SITE
"""
import hashlib
import json
import os
import sys

PAGE = "index.html"
MANIFEST = "site.json"
HASH_DIGITS = 12


def content_name(folder, name):
    with open(os.path.join(folder, name), "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()[:HASH_DIGITS]
    stem, dot, extensions = name.partition(".")
    return f"{stem}.{digest}{dot}{extensions}"


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.stderr.write("usage: name_site_files.py SITE\n")
        return 2
    folder = sys.argv[1]
    names = {}
    for name in sorted(os.listdir(folder)):
        if name in (PAGE, MANIFEST):
            continue
        names[name] = content_name(folder, name)
        os.replace(os.path.join(folder, name), os.path.join(folder, names[name]))
    with open(os.path.join(folder, MANIFEST), "w") as manifest:
        json.dump(names, manifest, indent=1, sort_keys=True)
        manifest.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
