# fish completion for zda-dump

# Image files (.tga, .ras) first, then folders and the other files; -k keeps that order.
function __zda_dump_files
    set -l token (commandline -ct)
    set -l images
    set -l others
    for path in $token*
        if test -d $path
            set -a others $path/
        else if string match -qri -- '\.(tga|ras)$' $path
            set -a images $path
        else
            set -a others $path
        end
    end
    set -q images[1]; or set -q others[1]; or return
    printf '%s\n' $images $others
end

complete -c zda-dump -k -f -a '(__zda_dump_files)'
complete -c zda-dump -s h -l help -d 'List the options'
complete -c zda-dump -l json -d 'One JSON document per file'
complete -c zda-dump -l raw -d 'Write the analysed-data block of FILE as is'
complete -c zda-dump -l raw-report -d 'Write the report of FILE as is'
complete -c zda-dump -l html -d 'Write one self-contained HTML page of FILE'
complete -c zda-dump -l html-bytes -x -a 'auto all windows' -d 'Bytes the page carries'
complete -c zda-dump -l picture -r -F -d 'Write the decoded picture of FILE as PNG'
complete -c zda-dump -s o -l output -r -F -d 'Write to this file instead of stdout'
complete -c zda-dump -l probe -d 'Print the support answer per FILE'
complete -c zda-dump -l check -d 'A verdict per file: ok, warn or fail'
complete -c zda-dump -s r -l recursive -d 'With --check: subfolders too'
complete -c zda-dump -s L -l follow -d 'With --check: follow symbolic links in folders'
complete -c zda-dump -l files-from -r -F -d 'With --check: the files named in this file'
complete -c zda-dump -s 0 -l null -d 'With --files-from: names end in NUL'
complete -c zda-dump -l shard -x -d 'With --check: the K-th of N parts, K/N'
complete -c zda-dump -s j -l jobs -x -d 'With --check: worker processes'
complete -c zda-dump -l timeout -x -d 'With --check: seconds a file may take'
complete -c zda-dump -l fail-on -x -a 'fail warn' -d 'With --check: exit 1 on fail or on warn'
complete -c zda-dump -l quiet -d 'With --check: only the lines that warn or fail'
complete -c zda-dump -l only -x -a 'ok warn fail warn,fail' -d 'With --check: only the lines of these verdicts'
complete -c zda-dump -l rule -x -d 'With --check: the severity of a rule, ID=SEVERITY'
complete -c zda-dump -l rules -r -F -d 'With --check: rule severities from this file'
complete -c zda-dump -l format -x -a 'github gitlab' -d 'With --check: annotations for a CI system'
complete -c zda-dump -l junit -r -F -d 'With --check: also a JUnit XML report'
complete -c zda-dump -l summary -d 'With --check: what each file is, as file(1) says'
complete -c zda-dump -l checksum -d 'With --check --json: the SHA-256 of every file'
complete -c zda-dump -l report -r -F -d 'With --check: a report of the run, HTML or .csv'
complete -c zda-dump -l pages -x -a '(__fish_complete_directories)' -d "With --check: each file's page into this folder"
complete -c zda-dump -l color -x -a 'auto always never' -d 'Colours'
complete -c zda-dump -l lang -x -a 'en ja' -d 'Language of the messages'
complete -c zda-dump -l plugin -r -F -d 'Plug-in file to load'
complete -c zda-dump -l name -r -F -d 'Name the plug-in sees for -'
complete -c zda-dump -l as -x -a 'tga' -d 'Show each FILE to the plug-in as this format'
complete -c zda-dump -l version -d 'Show the versions of zda-dump and the plug-in'
