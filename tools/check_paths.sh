#!/usr/bin/env bash
# Fails on a path that README.md or a comment names and that does not exist,
# so that a file that moves or goes takes its mentions with it. Two forms are
# checked: one from the repository's root (src/..., tests/..., tools/...,
# games/..., bench/..., fuzz/...) and a file named from src/ or tests/ as the
# code does ("world/step/event_passes.h", "core/base/utf8.h"). A comment is
# what follows "//" in C and C++ sources, and "#" at a line's start or after
# a blank in scripts, CMake files and lists. Placeholders are not paths: a
# component with "<", "*", "{" or "..." in it, or one in capitals alone
# (src/<module>/stand_ins.cpp, tests/core/<concern>, src/FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files -- src tests tools games bench fuzz CMakeLists.txt Makefile .ci)
else
    files=$(find src tests tools games bench fuzz CMakeLists.txt Makefile .ci -type f 2> /dev/null)
fi

printf '%s\n' "$files" | perl -e '
use strict;
use warnings;
my $units = "core|mixer|data|model|world|room|render|sprites|library|audio|io|engine|vm|physics|skeleton|frame|platform";
my $from_root = qr{(?<![\w/.<>\-])((?:src|tests|tools|games|bench|fuzz)/[\w./<>*{}\-]*)};
my $from_src = qr{(?<![\w/.<>\-])((?:$units)/[\w./\-]*\.(?:h|cpp|txt|sh))(?![\w/])};
my $status = 0;

sub placeholder {
    my ($path) = @_;
    return 1 if $path =~ /[<>*{}]|\.\.\./;
    for my $part (split m{/}, $path) {
        return 1 if $part =~ /^[A-Z_]+$/;
    }
    return 0;
}

sub check {
    my ($file, $line, $text) = @_;
    while ($text =~ /$from_root/g) {
        my $path = $1;
        next if placeholder($path);
        $path =~ s/[.:]+$//;
        $path =~ s{/+$}{};
        next if -e $path;
        print STDERR "$file:$line: names $path, which does not exist\n";
        $status = 1;
    }
    while ($text =~ /$from_src/g) {
        my $path = $1;
        next if -e "src/$path" || -e "tests/$path" || -e $path;
        print STDERR "$file:$line: names $path, which is in neither src/ nor tests/\n";
        $status = 1;
    }
}

sub scan {
    my ($file, $comment) = @_;
    open(my $in, "<", $file) or return;
    my $line = 0;
    while (my $text = <$in>) {
        ++$line;
        if (defined $comment) {
            next unless $text =~ $comment;
            $text = $1;
        }
        check($file, $line, $text);
    }
}

scan("README.md", undef);
while (my $file = <STDIN>) {
    chomp $file;
    if ($file =~ /\.(?:cpp|h|c|cc)$/) {
        scan($file, qr{//(.*)});
    } elsif ($file =~ m{(?:\.sh|\.cmake|\.txt|Makefile|\.ci/run)$}) {
        scan($file, qr{(?:^|\s)#(.*)});
    }
}
exit $status;
'
