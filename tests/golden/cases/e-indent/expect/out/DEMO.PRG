    six
    none
   three
x
