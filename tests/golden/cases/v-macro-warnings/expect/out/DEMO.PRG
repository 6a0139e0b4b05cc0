**Y**
done
