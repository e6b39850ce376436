# Bash completion for tocklet-font and tocklet-blend.
# Subcommands and options are read from the programs' own --help, and blend mode names from
# `tocklet-blend --list --names`, so the completion follows the programs it completes.

# _tocklet_help_words SECTION COMMAND...: the first words of SECTION's lines in COMMAND --help
# ("Options" gives every spelling of every option, "Subcommands" the subcommands).
_tocklet_help_words() {
    local section=$1
    shift
    "$@" --help 2>/dev/null | awk -v section="$section:" '
        /^[A-Za-z]/ { inside = ($1 == section) ; next }
        inside && /^  +[^ ]/ { n = split($1, spellings, ","); for (i = 1; i <= n; i++) print spellings[i] }'
}

# _tocklet_modes CUR: the blend modes whose names start with CUR in any case, as the programs
# take them in any case.
_tocklet_modes() {
    local blend=tocklet-blend
    [ "${COMP_WORDS[0]}" = tocklet-blend ] && blend=${COMP_WORDS[0]}
    "$blend" --list --names 2>/dev/null |
        awk -v cur="$1" 'index(tolower($0), tolower(cur)) == 1'
}

_tocklet_complete() {
    local cmd=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The values an option takes.
    case $prev in
        --align) mapfile -t COMPREPLY < <(compgen -W "left right center" -- "$cur"); return ;;
        --mode) mapfile -t COMPREPLY < <(_tocklet_modes "$cur"); return ;;
        --gravity)
            mapfile -t COMPREPLY < <(compgen -W "north-west north north-east west centre east south-west south south-east" -- "$cur")
            return ;;
        --format) mapfile -t COMPREPLY < <(compgen -W "png jpeg webp" -- "$cur"); return ;;
        --background) mapfile -t COMPREPLY < <(compgen -W "white black" -- "$cur"); return ;;
    esac

    # tocklet-font's subcommand comes first; its options are the subcommand's.
    local -a command=("$cmd")
    if [ "$(basename -- "$cmd")" = tocklet-font ]; then
        if [ "$COMP_CWORD" -eq 1 ] && [[ "$cur" != -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_tocklet_help_words Subcommands "$cmd")" -- "$cur")
            return
        fi
        [ "$COMP_CWORD" -gt 1 ] && command+=("${COMP_WORDS[1]}")
    fi
    # tocklet-blend's compose and gallery take options of their own.
    local blend_tool=
    if [ "$(basename -- "$cmd")" = tocklet-blend ] && [ "$COMP_CWORD" -gt 1 ]; then
        case ${COMP_WORDS[1]} in
            compose | gallery) blend_tool=${COMP_WORDS[1]}; command+=("$blend_tool") ;;
        esac
    fi
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tocklet_help_words Options "${command[@]}")" -- "$cur")
        return
    fi

    # tocklet-blend's first word that is not an option is the mode (or compose or gallery); the
    # others are files.
    if [ "$(basename -- "$cmd")" = tocklet-blend ] && [ -z "$blend_tool" ]; then
        local i positional=0
        for ((i = 1; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
                --strength | --flags | --at | --level | --max-pixels) ((i++)) ;;
                -*) ;;
                *) ((positional++)) ;;
            esac
        done
        if [ "$positional" -eq 0 ]; then
            mapfile -t COMPREPLY < <(_tocklet_modes "$cur")
            [ "$COMP_CWORD" -eq 1 ] && COMPREPLY+=($(compgen -W "compose gallery" -- "$cur"))
            return
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _tocklet_complete tocklet-font tocklet-blend
