# Bash completion for velmaret-cli: its commands, each command's options, and files.
# Installed as share/bash-completion/completions/velmaret-cli; needs nothing of the
# bash-completion package.

_velmaret_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="jad extract list test type check sign certs serve"
  local shown="-x --no-recurse --flat --no-oem -h --help --"
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "-h --help --version" -- "$cur")
    else
      # A bare JAR or folder means jad, so files are offered with the commands.
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur"; compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
    fi
    return 0
  fi

  local command=${COMP_WORDS[1]}
  local options=""
  case $command in
    jad) options="-k --keep-going -j --jobs -q --quiet -o --output --fresh --set --unset --url-base --strict -h --help --" ;;
    extract) options="-d -p --to-stdout -o --overwrite -n --no-overwrite --dirs --skip --date --no-attr $shown" ;;
    test) options="-a --archives $shown" ;;
    list) options="-a --archives --tsv $shown" ;;
    type) options="-l -h --help --" ;;
    check) options="--trust --device -h --help --" ;;
    sign)
      options="--key --cert --alias --password-file -k --keep-going -j --jobs -q --quiet -h"
      options+=" --help --"
      ;;
    certs) options="-h --help --" ;;
    serve) options="--listen --url-base -h --help --" ;;
    *) ;;  # velmaret-cli JAR...: more paths
  esac

  case $prev in
    -d)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    -x | --alias) return 0 ;;  # a mask or a name of the user's own
    --device)
      mapfile -t COMPREPLY < <(compgen -W "MIDP-2.1,CLDC-1.1 MIDP-2.0,CLDC-1.1 MIDP-2.0,CLDC-1.0 MIDP-1.0,CLDC-1.0" -- "$cur")
      return 0
      ;;
    --date)
      mapfile -t COMPREPLY < <(compgen -W "file sys max" -- "$cur")
      return 0
      ;;
    --listen)
      mapfile -t COMPREPLY < <(compgen -W "127.0.0.1:8080 0.0.0.0:8080" -- "$cur")
      return 0
      ;;
    --url-base) return 0 ;;  # an address of the user's own
    -j | --jobs)
      mapfile -t COMPREPLY < <(compgen -W "0 1 2 4 8" -- "$cur")
      return 0
      ;;
  esac

  if [[ $cur == -* && -n $options ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
  fi
  return 0
}

complete -F _velmaret_cli velmaret-cli
