curl -sf -d user_id=1 http://127.0.0.1:8080/brennick_admin/api_v1_0/Packages/get_packages

