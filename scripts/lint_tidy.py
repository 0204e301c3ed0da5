#!/usr/bin/env python3
"""clang-tidy over files of a build's compile commands, printing what it finds. A file found
clean is remembered by all that clang-tidy reads of it: the file as clang's preprocessor gives it
(every header it takes in, below the checkout named relative to it), its options, the checks'
configuration and clang-tidy's version. A file remembered so is not read again, on this clone
or another; any change to any of these reads it again.

Usage: scripts/lint_tidy.py BUILD_DIR JOBS FILE...
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
CACHE = Path(os.environ.get('XDG_CACHE_HOME') or Path.home() / '.cache') / 'intro-lint'
FINDING = re.compile(rb'^/.*: (warning|error):', re.MULTILINE)


def relative(data):
    return data.replace(str(TOP).encode(), b'@top')


def preprocessed(entry):
    """The file's text after clang's preprocessor, or None when it cannot be had."""
    args = shlex.split(entry['command'])
    out = args.index('-o')
    del args[out:out + 2]
    compiler = 'clang' if entry['file'].endswith('.c') else 'clang++'
    args = [compiler, *[a for a in args[1:] if a != '-c'], '-E']
    run = subprocess.run(args, cwd=entry['directory'], capture_output=True)
    return run.stdout if run.returncode == 0 else None


def remembered_as(entry, salt):
    text = preprocessed(entry)
    if text is None:
        return None
    digest = hashlib.sha256(salt)
    digest.update(relative(entry['command'].encode()))
    digest.update(relative(text))
    return CACHE / digest.hexdigest()


def tidy(build, entry, salt):
    """clang-tidy's output for the file; empty when it is remembered clean."""
    mark = remembered_as(entry, salt)
    if mark is not None and mark.exists():
        return b''
    run = subprocess.run(['clang-tidy', '-p', build, '--quiet', entry['file']],
                         capture_output=True)
    if run.returncode == 0 and not FINDING.search(run.stdout) and mark is not None:
        try:
            CACHE.mkdir(parents=True, exist_ok=True)
            mark.touch()
        except OSError:
            pass  # not remembered: read again next time
    return run.stdout


def main():
    build, jobs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    entries = {e['file']: e for e in json.loads((Path(build) / 'compile_commands.json').read_text())}
    version = subprocess.run(['clang-tidy', '--version'], capture_output=True, check=True).stdout
    salt = version + (TOP / '.clang-tidy').read_bytes()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for output in pool.map(lambda file: tidy(build, entries[file], salt), files):
            sys.stdout.buffer.write(output)


if __name__ == '__main__':
    main()
