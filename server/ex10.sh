curl -sf http://127.0.0.1:8080/brennick_admin/api_v1_0/Purchases/buy_coins

