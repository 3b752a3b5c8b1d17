#!/usr/bin/env python3
"""Fails when a string literal in engine/, data/, reports/, app/, exchange/ or tools/ names a table
or field of the schema: such names are written as the constants of data/SchemaNames.h
(db::<Table>::<Field>), which the build generates from the schema, so that a misspelt name does
not compile.

A literal counts when its whole text is a table or field name, compared without regard to case
as the datasets compare; when it is a list of names separated by ";" (a field list: build it
with fieldList()); or when it is a filter text comparing a field ("AreaID = %1": build it from
the constant). SQL texts and messages that merely contain a name do not. A literal that only
looks like a name (a caption, a heading, an ini key) is marked on its line with the comment
"// not a schema name", or a whole statement with a comment line "// not schema names" above
it.

    tools/check-field-names.py <source root>
"""
import os
import re
import sys

FOLDERS = ('engine', 'data', 'reports', 'app', 'exchange', 'tools')
LABEL = re.compile(r'\s+"([^"]*)"\s*$')
TOKEN = re.compile(
    r'(?P<comment>//[^\n]*|/\*.*?\*/)'
    r'|(?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")'
    r'|(?P<str>(?:u8|u|U|L)?"(?P<body>(?:[^"\\\n]|\\.)*)")'
    r'|(?P<chr>(?:u8|u|U|L)?\'(?:[^\'\\\n]|\\.)*\')'
    r'|(?P<punct>[;{}()\[\]])'
    r'|(?P<word>[A-Za-z_]\w*)', re.S)
LIST = re.compile(r'^\w+(?:;\w+)+$')
COMPARISON = re.compile(r'(?<![\w.:<])(\w+)\s*(?:<>|<=|>=|=|<|>)')
# SQL texts name fields freely; so do the pieces of one written over several literals.
SQL = re.compile(r'\b(?:SELECT|UPDATE|DELETE|INSERT|CREATE|WHERE|PRAGMA|FROM|JOIN)\b|[?]|=\s*:',
                 re.I)
LINE_MARK = 'not a schema name'
STATEMENT_MARK = 'not schema names'


def schema_names(path):
    """Maps each table and field name, lower-cased, to the constants that spell it."""
    names = {}
    table = None
    for raw in open(path, encoding='utf-8'):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        word = line.split(' ', 1)[0]
        if word == 'table':
            table = line.split(' ', 1)[1].strip()
            names.setdefault(table.lower(), set()).add('db::%s::table' % table)
            continue
        if word in ('database', 'end', 'key', 'index', 'row'):
            continue
        if word == 'lookup':
            name = line.split()[1]
        else:
            if word == 'calc':
                line = line[4:].strip()
            m = LABEL.search(line)
            if m:
                line = line[:m.start()].strip()
            name = line[:line.rfind(' ')].strip()
        names.setdefault(name.lower(), set()).add('db::%s::%s' % (table, name.replace(' ', '_')))
    return names


def names_in(text, names):
    """The constants a literal should be built from: for its whole text, the parts of a field
    list, the fields a filter text compares; None when it names none."""
    if text.lower() in names:
        return names[text.lower()]
    parts = text.split(';') if LIST.match(text) else []
    if not parts and not SQL.search(text):
        parts = COMPARISON.findall(text)
    found = set()
    for part in parts:
        found |= names.get(part.lower(), set())
    return found or None


def exempt_lines(src):
    """Lines whose literals are marked as not naming the schema."""
    lines = set()
    tokens = list(TOKEN.finditer(src))
    line_of = lambda pos: src.count('\n', 0, pos) + 1
    for i, t in enumerate(tokens):
        c = t.group('comment')
        if not c:
            continue
        if LINE_MARK in c:
            lines.add(line_of(t.start()))
        if STATEMENT_MARK in c:
            # From the comment to the end of the statement below it.
            depth = 0
            prev = None
            end = len(src)
            for u in tokens[i + 1:]:
                p = u.group('punct')
                if u.group('comment'):
                    continue
                if p in ('(', '[', '{'):
                    if p == '{' and depth == 0 and prev in (')', 'else', 'do', 'try'):
                        end = u.start()
                        break
                    depth += 1
                elif p in (')', ']', '}'):
                    depth -= 1
                    if depth < 0:
                        end = u.start()
                        break
                elif p == ';' and depth == 0:
                    end = u.start()
                    break
                prev = p or u.group('word') or prev
            lines.update(range(line_of(t.start()), line_of(end) + 1))
    return lines


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    names = schema_names(os.path.join(root, 'data', 'schema', 'quarnel.schema'))
    found = 0
    for folder in FOLDERS:
        for dirpath, _, files in sorted(os.walk(os.path.join(root, folder))):
            for fn in sorted(files):
                if not fn.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(dirpath, fn)
                src = open(path, encoding='utf-8').read()
                exempt = None
                for t in TOKEN.finditer(src):
                    if not (t.group('str') or t.group('raw')):
                        continue
                    text = t.group('body') if t.group('str') else t.group('rawbody')
                    constants = names_in(text, names)
                    if not constants:
                        continue
                    start = src.rfind('\n', 0, t.start()) + 1
                    if src[start:t.start()].lstrip().startswith('#'):
                        continue  # #include "..."
                    if exempt is None:
                        exempt = exempt_lines(src)
                    line = src.count('\n', 0, t.start()) + 1
                    if line in exempt:
                        continue
                    found += 1
                    print('%s:%d: "%s" names the schema: use %s' %
                          (os.path.relpath(path, root), line, text, ' or '.join(sorted(constants))))
    if found:
        print('%d literal(s) name tables or fields; mark one that only looks like a name with '
              '"// %s"' % (found, LINE_MARK))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
