#!/usr/bin/env bash
# Drives the bash completion of both tools the way bash does on <TAB> (COMP_WORDS, COMP_CWORD,
# then the completion function), against the built programs; the zsh and fish completions are
# checked by their shells' parsers.
# completion_test.sh SOURCE_DIR TOOLS_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd) tools=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
export PATH=$tools:$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch photo.png

# complete LINE: the candidates for the last word of LINE (a trailing space starts a new word).
complete_line() {
    bash -c '
        source "$1"
        read -r -a COMP_WORDS <<<"$2"
        [[ "$2" == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _tocklet_complete
        printf "%s\n" "${COMPREPLY[@]}"' _ "$source_dir/tools/completions/tocklet.bash" "$1"
}

# Each case: the line typed, then a candidate it must offer and one it must not ("-" for none).
cases=(
    "tocklet-blend mul|Multiply|Normal"
    "tocklet-blend MUL|Multiply|-"
    "tocklet-blend --strength 128 mul|Multiply|-"
    "tocklet-blend Multiply pho|photo.png|Multiply"
    "tocklet-blend --str|--strength|--list"
    "tocklet-font |render|--help"
    "tocklet-font im|import|render"
    "tocklet-font render --al|--align|--tight"
    "tocklet-font render --align |center|left-"
    "tocklet-font render --mode scr|Screen|Multiply"
    "tocklet-font import --s|--size|--box"
    "tocklet-blend comp|compose|Multiply"
    "tocklet-blend gal|gallery|compose"
    "tocklet-blend compose --gr|--gravity|--strength"
    "tocklet-blend compose --layer a.png --gravity so|south-east|north"
    "tocklet-blend compose --format |webp|png-"
    "tocklet-blend compose pho|photo.png|Multiply"
    "tocklet-blend gallery --co|--columns|--layer"
)
for row in "${cases[@]}"; do
    IFS='|' read -r line want unwanted <<<"$row"
    got=$(complete_line "$line")
    grep -qx -- "$want" <<<"$got" || fail "'$line<TAB>' does not offer $want: $(echo $got)"
    [ "$unwanted" = - ] || ! grep -qx -- "$unwanted" <<<"$got" ||
        fail "'$line<TAB>' offers $unwanted: $(echo $got)"
done

# Every mode tocklet-blend lists is offered for an empty word, and compose and gallery, and
# nothing else.
diff <(complete_line "tocklet-blend " | sort) <({ tocklet-blend --list --names; echo compose; echo gallery; } | sort) >/dev/null ||
    fail "tocklet-blend <TAB> does not offer exactly the listed modes, compose and gallery"

zsh -n "$source_dir/tools/completions/_tocklet" || fail "the zsh completion does not parse"
for tool in tocklet-font tocklet-blend; do
    fish -n "$source_dir/tools/completions/$tool.fish" || fail "the fish completion of $tool does not parse"
done
echo "completion test passed"
