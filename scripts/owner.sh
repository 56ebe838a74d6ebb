# Sourced by the other scripts. as_owner CMD... runs CMD as the owner of the
# checkout when the script runs as root (sudo) in a checkout that belongs to
# somebody else, so that no step leaves root-owned files there.
checkout_owner="$(stat -c %U "$here")"
as_owner() {
  if [ "$(id -u)" -eq 0 ] && [ "$checkout_owner" != root ]; then
    runuser -u "$checkout_owner" -- "$@"
  else
    "$@"
  fi
}
