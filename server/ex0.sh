curl -sf -d identity_id=device-1 -d token=QWE789 -d device_type=android -d ip_address=127.0.0.1 \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/Register/register_identity

