first
appended
