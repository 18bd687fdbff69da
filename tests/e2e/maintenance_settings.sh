#!/usr/bin/env bash
# The settings switches run by the real program in a temp copy of the program folder:
# backup, restore (also twice and rejected), reset, the spelled-out switch forms, a missing database.
set -uo pipefail
program_dir="$1"
[ -x "$program_dir/quillmere" ] || { echo "no program in $program_dir" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$program_dir" "$work/Quillmere"
cd "$work/Quillmere"
unset DISPLAY WAYLAND_DISPLAY   # message boxes go to standard error
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the program with the given arguments; stdout+stderr in $out, status in $rc.
run() { out="$(./quillmere "$@" </dev/null 2>&1)"; rc=$?; }

run setupbackup
[ "$rc" -eq 0 ] || fail "setupbackup exited $rc: $out"
[ -f backup.ini ] || fail "setupbackup wrote no backup.ini"
defaults="$(cat backup.ini)"
case "$defaults" in
  "UPDATE Settings SET MouseSensitivity=3, ScreenWidth=1024, ScreenHeight=768, RenderDevice='"*" WHERE ID=1;") ;;
  *) fail "unexpected backup: $defaults" ;;
esac
[ "$(tail -c 1 backup.ini | od -An -c | tr -d ' ')" = ";" ] || fail "backup.ini must not end in a line break"

# A record with a quote and a null goes in through a restore and comes back out unchanged.
changed="${defaults/ScreenWidth=1024/ScreenWidth=640}"
changed="${changed/Score1st=\'1st 0(s)\'/Score1st=\'1st it\'\'s 5(s)\'}"
changed="${changed/LocX=0/LocX=NULL}"
[ "$changed" != "$defaults" ] || fail "test setup: substitutions did not apply"
printf '%s' "$changed" > backup.ini
run Setup%20Restore
[ "$rc" -eq 0 ] || fail "Setup%20Restore exited $rc: $out"
[ ! -e backup.ini ] || fail "a successful restore removes backup.ini"
run Setup%20Backup
[ "$rc" -eq 0 ] || fail "Setup%20Backup exited $rc: $out"
[ "$(cat backup.ini)" = "$changed" ] || fail "round trip changed the record: $(cat backup.ini)"

# Restore twice: the second finds no file and ends with the error report.
run setuprestore
[ "$rc" -eq 0 ] || fail "first restore exited $rc: $out"
run setuprestore
[ "$rc" -ne 0 ] || fail "a restore without backup.ini must exit non-zero"
for want in "Orvanta Error" "Error Number: 53" "Source: quillmere" "Description: File not found" \
    "CmdLine: setuprestore"; do
  grep -qF "$want" <<<"$out" || fail "missing '$want' in: $out"
done

# A statement the database rejects: nothing changes and the file is kept.
printf '%s' "UPDATE Settings SET NoSuchColumn=1 WHERE ID=1;" > backup.ini
run -setuprestore
[ "$rc" -ne 0 ] || fail "a rejected restore must exit non-zero"
[ -f backup.ini ] || fail "a rejected restore must keep backup.ini"
grep -q "backup.ini" <<<"$out" || fail "a rejected restore must say so: $out"
rm -f backup.ini

# Values the game could not read back (words in number columns): refused whole, each one named,
# the file kept and the record as it was.
wrong="UPDATE Settings SET Score1='abc', ScreenWidth='wide' WHERE ID=1;"
printf '%s' "$wrong" > backup.ini
run setuprestore
[ "$rc" -ne 0 ] || fail "a restore of values of the wrong type must exit non-zero"
[ "$(cat backup.ini 2>/dev/null)" = "$wrong" ] || fail "a refused restore must keep backup.ini as it was"
for column in Score1 ScreenWidth; do
  grep -qF "$column must be a whole number" <<<"$out" || fail "the refusal must name $column: $out"
done
rm -f backup.ini
run setupbackup
[ "$(cat backup.ini)" = "$changed" ] || fail "a refused restore changed the record: $(cat backup.ini)"
rm -f backup.ini

# Reset, plain and spelled with a slash, upper case and a blank: back to the defaults each time.
for form in "setupreset" "/SETUP RESET"; do
  printf '%s' "$changed" > backup.ini
  run setuprestore
  [ "$rc" -eq 0 ] || fail "restore before '$form' exited $rc: $out"
  run $form   # unquoted: "/SETUP RESET" reaches the program as two arguments
  [ "$rc" -eq 0 ] || fail "$form exited $rc: $out"
  run setupbackup
  [ "$(cat backup.ini)" = "$defaults" ] || fail "$form did not restore defaults: $(cat backup.ini)"
done

# A missing database is never created; reading the record fails with the report.
rm -f Quillmere.mdb backup.ini
run setupbackup
[ "$rc" -ne 0 ] || fail "setupbackup without a database must exit non-zero"
grep -qF "Orvanta Error" <<<"$out" || fail "no error report without a database: $out"
[ ! -e Quillmere.mdb ] || fail "a missing database must not be created"
[ ! -e backup.ini ] || fail "no backup may be written without a record"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "maintenance settings: all passed"
