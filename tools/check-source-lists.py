#!/usr/bin/env python3
"""Fails when a file that the build should take is not named in its build file. The build
files name their sources and data files one by one instead of globbing the folders, so that a
build with nothing changed runs nothing; this check keeps a new file from being left out
unnoticed (a test that never runs, a template that is never installed).

    tools/check-source-lists.py <source root>
"""
import os
import re
import sys

# Folder, the extensions of the files it builds or installs, its build file.
LIBRARIES = [(folder, ('.cpp', '.h'), folder) for folder in (
    'platform', 'data', 'engine', 'reportkit', 'widgets', 'reports', 'exchange/core', 'app')]
CHECKS = LIBRARIES + [
    ('tools', ('.cpp',), 'tools'),
    ('tests/support', ('.cpp',), 'tests'),
] + [('tests/' + folder, ('.cpp',), 'tests') for folder in (
    'platform', 'data', 'engine', 'reportkit', 'widgets', 'reports', 'exchange', 'app')] + [
    ('programdata' + folder, None, 'programdata') for folder in (
        '', '/SQL', '/RBReports', '/QNHelp', '/Licences', '/samples', '/ImportExportDB')]
WORD = re.compile(r'[^\s()"]+')


def named_in(build_file):
    """The words of a CMake file, comments left out."""
    words = set()
    for line in open(build_file, encoding='utf-8'):
        words.update(WORD.findall(line.split('#', 1)[0]))
    return words


def is_named(words, name):
    return any(w == name or w.endswith('/' + name) for w in words)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    missing = []
    for folder, extensions, build in CHECKS:
        path = os.path.join(root, folder)
        words = named_in(os.path.join(root, build, 'CMakeLists.txt'))
        for name in sorted(os.listdir(path)):
            if not os.path.isfile(os.path.join(path, name)) or name == 'CMakeLists.txt':
                continue
            if name.endswith('.cmake'):  # the build's own scripts
                continue
            if extensions and not name.endswith(extensions):
                continue
            # Named from the build file's folder.
            relative = os.path.relpath(os.path.join(path, name), os.path.join(root, build))
            if not is_named(words, relative):
                missing.append((os.path.join(folder, name), os.path.join(build, 'CMakeLists.txt')))
    for file, build in missing:
        print(f'{file}: not named in {build}')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
