hidden
stepped
free
