curl -sf -d social_id=1234567890 -d type=android -d username='Ada Lovelace' \
  -d email=ada@example.com -d user_id=1 -d profile_picture=https://example.com/me.png \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/Login/social_login

