#!/usr/bin/env python3
"""Compares two files of duplicate groups.

Each file holds paths ended by a NUL byte, with an empty record (one more NUL)
after each group: the output of `bench_search_bench --groups FILE`, of
`jdupes -r -0` and the .groups file of bench_make_tree.

    compare_groups.py A B [--by-inode] [--skip-empty] [--show N]

--by-inode   takes each path as its device and inode (hard links count once;
             a group left with one member is dropped), as jdupes treats links
--skip-empty leaves out groups of empty files (jdupes leaves them out unless -z)

Prints the number of groups in each, how many are only in one, a few of
them, and exits 0 when the groups are the same, 1 when they differ.
"""
import os
import sys


def read_groups(path, by_inode, skip_empty):
    data = open(path, 'rb').read()
    groups = set()
    members = []

    def flush():
        nonlocal members
        keys = []
        for p in members:
            if by_inode or skip_empty:
                try:
                    st = os.lstat(p)
                except OSError:
                    continue
                if skip_empty and st.st_size == 0:
                    continue
                keys.append((st.st_dev, st.st_ino) if by_inode else p)
            else:
                keys.append(p)
        keys = frozenset(keys)
        if len(keys) > 1:
            groups.add(keys)
        members = []

    for record in data.split(b'\0'):
        if record:
            members.append(record)
        else:
            flush()
    flush()
    return groups


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    by_inode = '--by-inode' in argv
    skip_empty = '--skip-empty' in argv
    show = 3
    if '--show' in argv:
        show = int(argv[argv.index('--show') + 1])
        args.remove(str(show))
    if len(args) != 2:
        print(__doc__)
        return 2
    a = read_groups(args[0], by_inode, skip_empty)
    b = read_groups(args[1], by_inode, skip_empty)
    only_a, only_b = a - b, b - a
    print(f'{args[0]}: {len(a)} groups, {sum(len(g) for g in a)} members')
    print(f'{args[1]}: {len(b)} groups, {sum(len(g) for g in b)} members')
    print(f'only in the first {len(only_a)}, only in the second {len(only_b)} -> '
          + ('SAME GROUPS' if not only_a and not only_b else 'GROUPS DIFFER'))
    for name, only in (('first', only_a), ('second', only_b)):
        for g in list(only)[:show]:
            print(f'  only in the {name}:', sorted(str(x) for x in g))
    return 0 if not only_a and not only_b else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
