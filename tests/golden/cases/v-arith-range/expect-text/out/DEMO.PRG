before 7
