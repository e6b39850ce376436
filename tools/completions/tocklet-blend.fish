# Fish completion for tocklet-blend. Its options are read from the program's own --help, and blend mode
# names from `tocklet-blend --list --names`, so the completion follows the program.

# The first words of SECTION's lines in the --help of the command line's program.
function __tocklet_blend_help_words --argument-names section
    set -l words (commandline -opc)
    set -l command $words[1]
    # compose and gallery take options of their own.
    if test (count $words) -gt 1; and contains -- $words[2] compose gallery
        set command $words[1] $words[2]
    end
    $command --help 2>/dev/null | awk -v section="$section:" '
        /^[A-Za-z]/ { inside = ($1 == section) ; next }
        inside && /^  +[^ ]/ { n = split($1, spellings, ","); for (i = 1; i <= n; i++) print spellings[i] }'
end

complete -c tocklet-blend -f -n 'string match -q -- "-*" (commandline -ct)' -a '(__tocklet_blend_help_words Options)'
complete -c tocklet-blend -x -n 'test (commandline -opc)[-1] = --align' -a 'left right center'
complete -c tocklet-blend -x -n 'test (commandline -opc)[-1] = --mode' -a '(tocklet-blend --list --names 2>/dev/null)'
complete -c tocklet-blend -x -n 'test (commandline -opc)[-1] = --gravity' -a 'north-west north north-east west centre east south-west south south-east'
complete -c tocklet-blend -x -n 'test (commandline -opc)[-1] = --format' -a 'png jpeg webp'
complete -c tocklet-blend -x -n 'test (commandline -opc)[-1] = --background' -a 'white black'
# The first word that is not an option is the mode.
function __tocklet_blend_wants_mode
    set -l words (commandline -opc)
    set -e words[1]
    if test (count $words) -gt 0; and contains -- $words[1] compose gallery
        return 1
    end
    set -l skip 0
    for word in $words
        if test $skip = 1
            set skip 0
        else if contains -- $word --strength --flags --at --level --max-pixels
            set skip 1
        else if not string match -q -- '-*' $word
            return 1
        end
    end
    return 0
end
complete -c tocklet-blend -f -n __tocklet_blend_wants_mode -a '(tocklet-blend --list --names 2>/dev/null)'
complete -c tocklet-blend -f -n 'test (count (commandline -opc)) -eq 1' -a 'compose gallery'
