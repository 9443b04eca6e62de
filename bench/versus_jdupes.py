#!/usr/bin/env python3
"""Runs the same-content search of bench_search_bench against jdupes (and,
for the walk, `find -type f | wc -l`) on one folder, in alternating runs.

    versus_jdupes.py DIR [--runs N] [--bench PATH] [--criteria SET] [--no-find]
                         [--groups-dir D]

For each tool: wall time min/median/max over N runs (default 5), files per
second at the median, peak memory (max RSS). For ours also the memory per
file walked: peak RSS less the peak of the same program on an empty folder,
divided by the files walked. With --groups-dir the groups of every run are
kept there and compared: ours with ours of the first run (the same groups in
every run) and with jdupes' (as inodes, groups of empty files left out, the
way jdupes counts them).

One run of each tool comes first, not counted, to warm the page cache.
Not a test: a benchmark run by hand. Note the machine's load beside it.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_groups  # noqa: E402


cpu_times = []


def timed(cmd, stdout=subprocess.DEVNULL, shell=False):
    """Runs cmd under /usr/bin/time; answers (seconds, peak KiB, stdout text).
    The processor time of the run (user + system, children included) is
    appended to cpu_times."""
    with tempfile.NamedTemporaryFile('r', suffix='.time') as t:
        full = ['/usr/bin/time', '-f', '%U %S %M', '-o', t.name] + (['sh', '-c', cmd] if shell else cmd)
        start = time.monotonic()
        out = subprocess.run(full, stdout=stdout, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        fields = open(t.name).read().split()
        peak = int(fields[-1]) if fields else 0
        cpu_times.append(float(fields[-3]) + float(fields[-2]) if len(fields) >= 3 else 0.0)
        text = out.stdout.decode(errors='replace') if isinstance(out.stdout, bytes) else ''
        return wall, peak, text


def summary(name, walls, peaks, files, cpus):
    walls = sorted(walls)
    cpus = sorted(cpus)
    med = statistics.median(walls)
    rate = files / med if med > 0 and files else 0
    print(f'{name:8s} wall min {walls[0]:.3f} / median {med:.3f} / max {walls[-1]:.3f} s, '
          f'{rate:,.0f} files/s, peak RSS {min(peaks)}-{max(peaks)} KiB, '
          f'processor min {cpus[0]:.3f} / median {statistics.median(cpus):.3f} / max {cpus[-1]:.3f} s')
    return med


def main(argv):
    args = argv[1:]
    def option(name, default):
        if name in args:
            i = args.index(name)
            value = args[i + 1]
            del args[i:i + 2]
            return value
        return default
    runs = int(option('--runs', '5'))
    bench = option('--bench', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                           '..', 'build', 'bench', 'bench_search_bench'))
    criteria = option('--criteria', 'content')
    groups_dir = option('--groups-dir', None)
    if groups_dir:
        os.makedirs(groups_dir, exist_ok=True)
    with_find = '--no-find' not in args
    args = [a for a in args if a != '--no-find']
    if len(args) != 1:
        print(__doc__)
        return 2
    root = os.path.abspath(args[0])
    print('load:', open('/proc/loadavg').read().strip())

    with tempfile.TemporaryDirectory() as empty:
        _, baseline, _ = timed([bench, empty, criteria], stdout=subprocess.PIPE)
    print(f'baseline of ours on an empty folder: {baseline} KiB')

    # One run of each, not counted, so that every measured run finds the
    # page cache warm.
    timed([bench, root, criteria], stdout=subprocess.PIPE)
    timed(f'jdupes -r -q -0 {subprocess.list2cmdline([root])} > /dev/null', shell=True)

    ours_w, ours_p, jd_w, jd_p, find_w, find_p = [], [], [], [], [], []
    ours_c, jd_c, find_c = [], [], []
    files = 0
    group_counts = []
    same_as_first = []
    for i in range(runs):
        cmd = [bench, root, criteria]
        ours_groups = jd_groups = None
        if groups_dir:
            ours_groups = os.path.join(groups_dir, f'ours.{i + 1}')
            cmd += ['--groups', ours_groups]
        w, p, text = timed(cmd, stdout=subprocess.PIPE)
        ours_c.append(cpu_times[-1])
        m = re.search(r'files walked\s+(\d+)', text)
        files = int(m.group(1)) if m else files
        m = re.search(r'comparisons\s+\d+, ([\d.]+) per item', text)
        per_item = m.group(1) if m else '?'
        m = re.search(r'^groups\s+(\d+)', text, re.M)
        group_counts.append(int(m.group(1)) if m else -1)
        ours_w.append(w)
        ours_p.append(p)
        jd_cmd = f'jdupes -r -q -0 {subprocess.list2cmdline([root])}'
        if groups_dir:
            jd_groups = os.path.join(groups_dir, f'jdupes.{i + 1}')
            jd_cmd += f' > {subprocess.list2cmdline([jd_groups])}'
        else:
            jd_cmd += ' > /dev/null'
        w, p, _ = timed(jd_cmd, shell=True)
        jd_c.append(cpu_times[-1])
        jd_w.append(w)
        jd_p.append(p)
        if with_find:
            w, p, _ = timed(f'find {subprocess.list2cmdline([root])} -type f | wc -l', shell=True)
            find_c.append(cpu_times[-1])
            find_w.append(w)
            find_p.append(p)
        print(f'run {i + 1}: ours {ours_w[-1]:.3f} s ({group_counts[-1]} groups, {per_item} comparisons per item), '
              f'jdupes {jd_w[-1]:.3f} s' + (f', find {find_w[-1]:.3f} s' if with_find else ''))
        if groups_dir and i > 0:
            first = os.path.join(groups_dir, 'ours.1')
            by_path = compare_groups.read_groups(first, False, False) == \
                compare_groups.read_groups(ours_groups, False, False)
            by_inode = compare_groups.read_groups(first, True, False) == \
                compare_groups.read_groups(ours_groups, True, False)
            same_as_first.append((by_path, by_inode))

    print(f'files walked by ours: {files}')
    ours_med = summary('ours', ours_w, ours_p, files, ours_c)
    jd_med = summary('jdupes', jd_w, jd_p, files, jd_c)
    if with_find:
        summary('find', find_w, find_p, files, find_c)
    print(f'ratio ours/jdupes (medians): wall {ours_med / jd_med:.3f}, processor '
          f'{statistics.median(ours_c) / max(statistics.median(jd_c), 1e-9):.3f}')
    if files:
        per_file = [(p - baseline) * 1024 / files for p in ours_p]
        print(f'ours: {min(per_file):.0f} / {statistics.median(per_file):.0f} / {max(per_file):.0f} bytes per file '
              f'walked, min / median / max (peak RSS less baseline)')
        jd_file = [p * 1024 / files for p in jd_p]
        print(f'jdupes: {min(jd_file):.0f}-{max(jd_file):.0f} bytes per file (whole peak RSS)')
    if groups_dir:
        if all(p for p, _ in same_as_first):
            print('ours: the same groups in every run')
        elif all(i for _, i in same_as_first):
            print('ours: the same groups of files (inodes) in every run; the name taken for a file with several '
                  'hard links varies')
        else:
            print(f'ours: GROUPS CHANGE between runs (by path, by inode): {same_as_first}')
        a = compare_groups.read_groups(os.path.join(groups_dir, 'ours.1'), True, True)
        b = compare_groups.read_groups(os.path.join(groups_dir, 'jdupes.1'), True, True)
        print(f'ours vs jdupes (as inodes, without empty files): {len(a)} vs {len(b)} groups, '
              f'only ours {len(a - b)}, only jdupes {len(b - a)} -> '
              + ('SAME GROUPS' if a == b else 'GROUPS DIFFER'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
