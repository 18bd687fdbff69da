# Sourced by end-to-end scripts in a program folder: puts the six scores of the score link's
# example (flat 40, 55, 61; 3D 1st 56(s), 2nd 12(s) 34(s)) in the record, through a restore of a
# hand-written backup. Needs `fail`.
./quillmere setupbackup </dev/null >/dev/null 2>&1
record="$(cat backup.ini)"
record="${record/Score1=0/Score1=40}"
record="${record/Score2=0/Score2=55}"
record="${record/Score3=0/Score3=61}"
record="${record/Score1st=\'1st 0(s)\'/Score1st=\'1st 56(s)\'}"
record="${record/Score2nd=\'2nd 0(s) 0(s)\'/Score2nd=\'2nd 12(s) 34(s)\'}"
printf '%s' "$record" > backup.ini
./quillmere setuprestore </dev/null >/dev/null 2>&1 || fail "could not set the scores"
