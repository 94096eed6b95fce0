# fish completion for vantrel-translate
complete -c vantrel-translate -s f -l file -r -F -d 'Read FILE, - for standard input'
complete -c vantrel-translate -l files0-from -r -F -d 'Read the files named in F, NUL-separated'
complete -c vantrel-translate -l lines -d 'Translate every line on its own (the default)'
complete -c vantrel-translate -s w -l whole -d 'Translate each file as one input'
complete -c vantrel-translate -s z -l null -d 'Inputs and answers end with NUL, not a line end'
complete -c vantrel-translate -s h -l help -d 'Show the help and exit'
complete -c vantrel-translate -l version -d 'Show the version and exit'
