D

S
.
/
Ã©ÿ.binrelative/x

