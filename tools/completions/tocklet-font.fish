# Fish completion for tocklet-font. Its options are read from the program's own --help, and blend mode
# names from `tocklet-blend --list --names`, so the completion follows the program.

# The first words of SECTION's lines in the --help of the command line's program (and of its
# subcommand).
function __tocklet_font_help_words --argument-names section
    set -l words (commandline -opc)
    set -l command $words[1]
    if test (count $words) -gt 1
        set command $command $words[2]
    end
    $command --help 2>/dev/null | awk -v section="$section:" '
        /^[A-Za-z]/ { inside = ($1 == section) ; next }
        inside && /^  +[^ ]/ { n = split($1, spellings, ","); for (i = 1; i <= n; i++) print spellings[i] }'
end

complete -c tocklet-font -f -n 'string match -q -- "-*" (commandline -ct)' -a '(__tocklet_font_help_words Options)'
complete -c tocklet-font -x -n 'test (commandline -opc)[-1] = --align' -a 'left right center'
complete -c tocklet-font -x -n 'test (commandline -opc)[-1] = --mode' -a '(tocklet-blend --list --names 2>/dev/null)'
complete -c tocklet-font -f -n __fish_use_subcommand -a '(__tocklet_font_help_words Subcommands)'
