lang 7
