[THREE||E?F|Y]
