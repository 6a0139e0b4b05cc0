from part
piece
