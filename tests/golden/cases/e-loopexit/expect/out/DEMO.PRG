S1 1
end of pass
S2 2
after
now S2
late S4
late S5
done S1
