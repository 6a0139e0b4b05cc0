PIC 2 B* B GR+
[AB-99   ] COLOURS: red|green|blue
[XXXX] SIZES: S|M|L
IMG 0 R* B GR+
