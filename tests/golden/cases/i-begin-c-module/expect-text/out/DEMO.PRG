lang 5 @UROOT@/TPL/
char name;
double amount;
int qty(3);
long 1bad;
