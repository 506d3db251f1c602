# The command line of a script, read the GNU way; sourced by run_dosbox.sh
# and run_qemu.sh. "--name value" and "--name=value" for the options that
# take a value, -h/--help, and "--" ending the options. Each option reaches
# the script's take_option NAME VALUE in its place; a bad command line goes
# to the script's usage REASON, --help to its help; the names that are not
# options are left in operands.
#   read_command_line "--one --two" "$@"
read_command_line() {
    local takes_value=" $1 " option value has_value
    shift
    operands=()
    while [ $# -gt 0 ]; do
        if [ "$1" = -- ]; then
            shift
            operands+=("$@")
            return
        fi
        option=$1
        value=""
        has_value=false
        case $option in
            --?*=*) value=${option#*=}; option=${option%%=*}; has_value=true ;;
        esac
        if [[ $option == --* && $takes_value == *" $option "* ]]; then
            if ! $has_value; then
                [ $# -ge 2 ] || usage "$option needs a value"
                value=$2
                shift
            fi
            take_option "$option" "$value"
        else
            case $option in
                -h | --help) $has_value && usage "$option takes no value"; help; exit 0 ;;
                -?*) usage "unknown option '$1'" ;;
                *) operands+=("$1") ;;
            esac
        fi
        shift
    done
}

# Seconds as 60, 2.5 or .5: a number above 0.
is_seconds() { [[ $1 =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ && $1 =~ [1-9] ]]; }

# The emulator's timeout leads a process group of its own, which a signal
# to the script's group does not reach. A run still going as the script
# ends is given up: the whole group is ended at once (an emulator may not
# yet heed SIGTERM while it starts), and the folder $work removed. The
# caller sets emulator to timeout's process while it runs. A signal ends
# the run at once, and the script as that signal would.
end_emulator_with_the_script() {
    emulator=""
    trap end_emulator EXIT
    local signal
    for signal in HUP INT TERM; do
        trap "end_emulator; trap - EXIT $signal; kill -s $signal \$\$" "$signal"
    done
}

end_emulator() {
    if [ -n "$emulator" ]; then
        kill -KILL -- "-$emulator" 2>/dev/null || kill -KILL "$emulator" 2>/dev/null || true
        wait "$emulator" 2>/dev/null || true
    fi
    rm -rf "$work"
}
