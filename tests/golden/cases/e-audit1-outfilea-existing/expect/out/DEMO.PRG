main
