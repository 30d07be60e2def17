# Sourced first by the project's scripts: stop at the first command that
# fails, and say which command it was, where, and with what status, so that a
# failed run never ends in silence.
set -Eeuo pipefail
trap 'korvel_failed $? "$BASH_COMMAND" "${BASH_SOURCE[0]}" "$LINENO"' ERR

korvel_failed() {
  local status=$1 command=$2 file=$3 line=$4
  # A function that returned a failure: name the call, as its line reads.
  if [[ $command == return* ]] && [ -r "$file" ]; then
    command=$(sed -n "${line}{s/^[[:space:]]*//;p}" "$file")
  fi
  local where="${file##*/}, line $line"
  # A failure inside a function is seen again where the function returns.
  [ "${korvel_last_failure:-}" = "$command $where" ] && return 0
  korvel_last_failure="$command $where"
  echo "${0##*/}: \`$command\` failed with status $status ($where)" >&2
}
