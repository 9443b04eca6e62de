#!/usr/bin/perl
# Lists the tracks of an iPod's music database.
#
#   perl iPodDBRead.pl <iPod mount point> <verbose: 0 or 1>
#
# Reads <iPod>/iPod_Control/iTunes/iTunesDB (read only) and prints one record
# per track, each followed by "#_#":
#   track id TAB path TAB title TAB album TAB artist TAB genre TAB year
# The path is the file's POSIX path under the mount point. Every byte outside
# printable ASCII, and "%", "#" and TAB inside a field, are written as %XX of
# the field's UTF-8 bytes, so the output is plain ASCII. A database that
# cannot be read prints nothing and exits with status 1.
use strict;
use warnings;
use Encode qw(decode encode);

my ($ipod, $verbose) = @ARGV;
exit 1 unless defined $ipod && length $ipod;
$verbose = 0 unless defined $verbose;
$ipod =~ s{/+$}{};

my $dbPath = "$ipod/iPod_Control/iTunes/iTunesDB";
open(my $fh, '<:raw', $dbPath) or do { print STDERR "cannot open $dbPath\n" if $verbose; exit 1 };
my $db = do { local $/; <$fh> };
close $fh;
my $size = length $db;

sub u32 { my ($at) = @_; return $at + 4 <= $size ? unpack('V', substr($db, $at, 4)) : 0 }
sub tag { my ($at) = @_; return $at + 4 <= $size ? substr($db, $at, 4) : '' }

sub field {
    my ($text) = @_;
    $text = '' unless defined $text;
    my $bytes = encode('UTF-8', $text);
    $bytes =~ s/([^\x20-\x7E]|[%#\t])/sprintf('%%%02X', ord $1)/ge;
    return $bytes;
}

exit 1 unless tag(0) eq 'mhbd';
my $at = u32(4);
my %string = (1 => 'title', 2 => 'location', 3 => 'album', 4 => 'artist', 5 => 'genre');

# The children of the database header are its data sets; type 1 holds the tracks.
while ($at + 16 <= $size && tag($at) eq 'mhsd') {
    my ($headerSize, $totalSize, $type) = (u32($at + 4), u32($at + 8), u32($at + 12));
    last if $totalSize < 16;
    if ($type == 1) {
        my $list = $at + $headerSize;
        if (tag($list) eq 'mhlt') {
            my $count = u32($list + 8);
            my $item = $list + u32($list + 4);
            for (my $i = 0; $i < $count && tag($item) eq 'mhit'; ++$i) {
                my ($itemHeader, $itemTotal, $mhods) = (u32($item + 4), u32($item + 8), u32($item + 12));
                last if $itemTotal < $itemHeader || $itemHeader < 0x38;
                my %track = (id => u32($item + 16), year => u32($item + 0x34));
                my $mhod = $item + $itemHeader;
                for (my $j = 0; $j < $mhods && tag($mhod) eq 'mhod'; ++$j) {
                    my ($odTotal, $odType) = (u32($mhod + 8), u32($mhod + 12));
                    last if $odTotal < 0x28;
                    if (exists $string{$odType}) {
                        my $length = u32($mhod + 0x1C);
                        if ($mhod + 0x28 + $length <= $size && 0x28 + $length <= $odTotal) {
                            $track{$string{$odType}} = decode('UTF-16LE', substr($db, $mhod + 0x28, $length));
                        }
                    }
                    $mhod += $odTotal;
                }
                if (defined $track{location}) {
                    my $path = $track{location};
                    $path =~ tr{:}{/};
                    $path = "/$path" unless $path =~ m{^/};
                    print join("\t", $track{id}, field("$ipod$path"), field($track{title}), field($track{album}),
                               field($track{artist}), field($track{genre}), $track{year} || ''), '#_#';
                }
                $item += $itemTotal;
            }
        }
    }
    $at += $totalSize;
}
exit 0;
