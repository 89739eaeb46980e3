#!/usr/bin/env bash
# Fails on a built-in handler whose signature is spelled by hand: a function
# returning void that takes (RValue&, CInstance*, CInstance*, int, RValue*),
# under any parameter names or none, static or not, declared or defined, with
# the fifth parameter written as RValue* or through an alias of it. BUILTIN(name)
# (core/registries/function_table.h) is the one spelling, so that a search for
# "BUILTIN(F_" finds every handler and the parameter names are the same in all.
# Comments are left out of the search; a function pointer type (TRoutine) or a
# lambda has no name before its parameters and does not count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files -- src games tests bench fuzz tools)
else
    files=$(find src games tests bench fuzz tools -type f 2> /dev/null)
fi

printf '%s\n' "$files" | perl -e '
use strict;
use warnings;
my $name = qr{[A-Za-z_][\w:]*};
my $p = qr{(?:\s*[A-Za-z_]\w*)?\s*};
my $signature = qr{\bvoid\s+($name)\s*\(\s*RValue\s*&$p,\s*CInstance\s*\*$p,\s*CInstance\s*\*$p,\s*int\b$p,\s*(?:RValue\s*\*|[A-Z]\w*)$p\)};
my $count = 0;
while (my $file = <STDIN>) {
    chomp $file;
    next unless $file =~ /\.(?:cpp|h|c|cc|inc)$/;
    open(my $in, "<", $file) or next;
    local $/;
    my $text = <$in>;
    close $in;
    # Blank out comments, keeping their newlines so that line numbers hold.
    $text =~ s{//[^\n]*|/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]//g; $c }gse;
    while ($text =~ /$signature/g) {
        my $line = 1 + (substr($text, 0, $-[0]) =~ tr/\n//);
        print STDERR "$file:$line: $1 spells the built-in signature by hand; write BUILTIN($1)\n";
        ++$count;
    }
}
if ($count > 0) {
    print STDERR "$count hand-spelled built-in signatures\n";
    exit 1;
}
'
